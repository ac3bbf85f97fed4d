#!/usr/bin/env bash
# Two eggsel started in one game directory: no save is silently lost. The
# second to save, having read the list file before the first saved it, is
# refused ("Can't open file for writing") and the first one's list stays; one
# started after that save saves on its result; and a save waits while another
# holds the directory's lock, then goes through.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

e2e_demo_game
GAME="$E2E_GAME"
GAME_DOS="$(e2e_dos_path "$GAME")"
PIDFILE="$E2E_SCRATCH/eggsel.pid"
# The system call a process is blocked in, by number (/proc/PID/syscall).
SYS_FLOCK="$(printf '#include <sys/syscall.h>\nSYS_flock\n' | cpp -P | tail -n 1)"

# start_in SESSION [beside]: eggsel in the game directory, its process id in
# $PIDFILE, in a fresh tmux server's session of that name, or with "beside" in
# one more session of the same server; that session is the one typed at and
# read from then on.
start_in() {
  E2E_SESSION="$1"
  local command="sh -c 'echo \$\$ >$PIDFILE; exec $EGGSEL'"
  if [ "${2:-}" = beside ]; then
    e2e_tmux new-session -d -s "$1" -x 80 -y 25 -c "$GAME" -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
      "$command; echo \"[exit \$?]\"; exec sleep 3600" || e2e_fail "tmux could not start a second session"
    e2e_tmux set-option -t "$1" status off >/dev/null
  else
    e2e_start 80 25 "$GAME" "$command"
  fi
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
}

# The list file's inode and bytes: a save replaces it by a new file.
list_file() { echo "$(stat -c %i "$GAME/EGGS.INI") $(cksum <"$GAME/EGGS.INI")"; }

# Chooses CASTLE.EGG in the start-up listing of EGGS and adds it.
add_castle() {
  # Listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG OLD.EGG
  e2e_keys Down Down Down Down Enter
  e2e_wait_for "Add this data file to the list? Please press Y or N..."
  e2e_keys y
  e2e_wait_for "2: $GAME_DOS\\EGGS\\CASTLE.EGG"
}

list_has_castle() { grep -qF "$GAME_DOS\\EGGS\\CASTLE.EGG" "$GAME/EGGS.INI"; }

echo "--- both read the list; the first saves; the second's save is refused, the first's list kept"
start_in first
start_in second beside
E2E_SESSION=first
add_castle
e2e_quit y n
e2e_wait_for "[exit 0]"
list_has_castle || e2e_fail "the first one's list was not saved: $(cat "$GAME/EGGS.INI")"
saved="$(list_file)"
E2E_SESSION=second
e2e_quit y
e2e_expect_fatal "Can't open file for writing"
e2e_expect_equal "$(list_file)" "$saved" "the list file after the second one's save"

echo "--- started after that save: it reads the first one's list and saves on it"
start_in second
e2e_wait_for "2: $GAME_DOS\\EGGS\\CASTLE.EGG"
e2e_keys Down Down Down Down Down Enter  # CAVE.EGG
e2e_wait_for "Add this data file to the list? Please press Y or N..."
e2e_keys y
e2e_wait_for "3: $GAME_DOS\\EGGS\\CAVE.EGG"
e2e_quit y n
e2e_wait_for "[exit 0]"
list_has_castle && grep -qF "$GAME_DOS\\EGGS\\CAVE.EGG" "$GAME/EGGS.INI" ||
  e2e_fail "the second save is not the first one's list and its own file: $(cat "$GAME/EGGS.INI")"

echo "--- a save waits while another holds the directory's lock, and goes through once it is let go"
# The holder lets go when told, or when the test ends however it ends.
flock "$GAME" sh -c "until [ -e '$E2E_SCRATCH/release' ] || [ ! -d '$E2E_SCRATCH' ]; do sleep 0.1; done" \
  >/dev/null 2>&1 &
holder=$!
trap 'kill "$holder" 2>/dev/null; e2e_cleanup' EXIT
waited=0
until ! flock -n "$GAME" true; do
  sleep 0.1
  waited=$((waited + 1))
  [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "the stand-in never took the directory's lock"
done
before="$(list_file)"
start_in first
e2e_quit y
# Visible from outside: the program blocked on the lock.
pid="$(cat "$PIDFILE")"
waited=0
until [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null)" = "$SYS_FLOCK" ]; do
  sleep 0.1
  waited=$((waited + 1))
  [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "the save did not wait for the directory's lock"
done
e2e_expect_equal "$(list_file)" "$before" "the list file while another holds the lock"
touch "$E2E_SCRATCH/release"
wait "$holder"
e2e_wait_for "$E2E_QUESTION_RUN"
e2e_keys n
e2e_wait_for "[exit 0]"
[ "$(list_file)" != "$before" ] || e2e_fail "the save did not go through once the lock was let go"

echo "1 passed, 0 failed"
