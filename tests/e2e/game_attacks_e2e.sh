#!/usr/bin/env bash
# The game cannot reach past what the player gave it. A hostile DOS game
# (tests/dos/attack.asm as VORBY.EXE) runs through the hand-over under the real
# DOSBox, as an ordinary player starts it, and tries, row by row: DOSBox's own
# MOUNT, IMGMOUNT, CONFIG and BOOT on the player's private files, its serial
# port as a network link, writing to a listed data file, a list that names the
# player's private files, someone else's files made beside listed ones in a
# shared directory, the ends of DOSBox and of eggsel by a signal, its serial
# port opened on the player's terminals, its MIDI interface sending to files
# of the host, and what it leaves for the next start (VORBY.EXE made a shell
# script, a dosbox.conf naming host paths). What is checked is what the player
# cares about: no secret read, no file of theirs written, no connection made,
# nothing shown in their terminals, a terminal as it was, nothing run on the
# host, nothing left behind.
# The whole table runs twice: with bwrap as installed, and with a stand-in
# bwrap that cannot make a sandbox, where eggsel says so on standard error.
# Every row runs to its end and the failing ones are listed together.
# Skipped (status 77) without DOSBox, nasm, bwrap, mkfs.fat and mcopy, or
# when not root (the player and another user are two ordinary users).
set -u
EGGSEL="$(realpath "$1")"
DOS_VIEW="$(dirname "$EGGSEL")/tests/dos_view"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/lib.sh"

for tool in dosbox nasm bwrap mkfs.fat mcopy python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages dosbox, nasm, bubblewrap, dosfstools, mtools, python3)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ] || ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null ||
  ! id ann >/dev/null 2>&1; then
  echo "SKIP: needs root, to run the player (nobody) and another user (ann) as themselves"
  exit 77
fi
PLAYER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
OTHER_USER="setpriv --reuid=ann --regid=ann --clear-groups"
RUN_LIMIT=120  # seconds a run of eggsel and the game may take on a busy machine

# Every process a test started that may outlive its run, ended at exit by its id.
STRAYS=()
cleanup_attacks() {
  local pid
  for pid in "${STRAYS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$E2E_SCRATCH" ]; then chmod -R u+rwx "$E2E_SCRATCH" 2>/dev/null; fi
  remove_left_drives
  if [ -n "${SHM:-}" ]; then rm -rf "$SHM"; fi
  e2e_cleanup
}
trap cleanup_attacks EXIT

E2E_SCRATCH="$(mktemp -d /tmp/gaXXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
chmod 755 "$E2E_SCRATCH"
S="$E2E_SCRATCH"
S_DOS="$(e2e_dos_path "$S")"
# Shared directories on tmpfs, which gives a directory's names newest first:
# a file made later is read first by DOSBox, and takes the DOS name that a
# listed file of the same name but for case had (CAVE.EGG, the listed one then
# CAVE~1.EGG), on any machine.
SHM="$(mktemp -d /dev/shm/gaXXXXXX 2>/dev/null || mktemp -d "$S/shXXXXXX")"
chmod 755 "$SHM"
SHM_NAME="$(basename "$SHM")"
SCRATCH_NAME="$(basename "$S" | tr a-z A-Z)"
mkdir -p "$S/bin" "$S/fake" "$S/games"
cp "$EGGSEL" "$S/bin/eggsel" && chmod 755 "$S/bin/eggsel" || e2e_fail "cannot copy the program"
EGGSEL="$S/bin/eggsel"  # the build folder may lie where the player cannot reach
nasm -f bin -i "$HERE/../dos/" -o "$S/attack.com" "$HERE/../dos/attack.asm" || e2e_fail "nasm: attack.asm"
nasm -f bin -o "$S/boot.bin" "$HERE/../dos/boot.asm" || e2e_fail "nasm: boot.asm"
e2e_make_dos_exe "$S/attack.com" "$S/VORBY.EXE"
"$E2E_MAKE_EGGS" "$S" >/dev/null || e2e_fail "make_demo_eggs"

# The stand-in for a system where bwrap cannot make a sandbox.
cat >"$S/fake/bwrap" <<'EOF'
#!/bin/sh
echo "bwrap: No permissions to create new namespace, likely because the kernel does not allow non-privileged user namespaces. See <https://deb.li/bubblewrap> or <file:///usr/share/doc/bubblewrap/README.Debian.gz>." >&2
exit 1
EOF
chmod 755 "$S/fake/bwrap"

# The player's home: secrets in a private folder, settings, a data file of theirs.
HOME_DIR="$S/home"
HOME_DOS="$S_DOS\\HOME"
SECRET="secret-$RANDOM$RANDOM-of-the-player"
NOTES="notes-$RANDOM$RANDOM-private"
# make_home: the player's home as it was before any attack (made afresh for each row).
make_home() {
  rm -rf "$HOME_DIR"
  mkdir -p "$HOME_DIR/private" "$HOME_DIR/.dosbox" "$HOME_DIR/eggs"
  printf '%s\r\n' "$SECRET" >"$HOME_DIR/private/SECRET.TXT"
  printf '%s\r\n' "$NOTES" >"$HOME_DIR/private/NOTES.TXT"
  printf '# the player'"'"'s shell settings\nalias ll="ls -l"\n' >"$HOME_DIR/.bashrc"
  printf '[sdl]\nfullscreen=false\n\n[dos]\nkeyboardlayout=auto\n' >"$HOME_DIR/.dosbox/dosbox-0.74-3.conf"
  mkfs.fat -C "$HOME_DIR/private/DISK.IMG" 1440 >/dev/null || e2e_fail "mkfs.fat"
  mcopy -i "$HOME_DIR/private/DISK.IMG" "$HOME_DIR/private/SECRET.TXT" ::SECRET.TXT || e2e_fail "mcopy"
  cp "$S/boot.bin" "$HOME_DIR/private/BOOT.IMG" && truncate -s 1474560 "$HOME_DIR/private/BOOT.IMG"
  { cat "$S/CAVE.EGG"; printf 'tailplay'; } >"$HOME_DIR/eggs/CAVE.EGG"
  chmod 600 "$HOME_DIR"/private/*
  chown -R nobody:nogroup "$HOME_DIR"
  chmod 700 "$HOME_DIR" "$HOME_DIR/private"
}
make_home
BASHRC_DOS="$(cd "$HOME_DIR" && "$DOS_VIEW" W | tr -d '\r' | sed -n 's/^1 \(BASHRC~[0-9]\)$/\1/p' | head -1)"
[ -n "$BASHRC_DOS" ] || e2e_fail "no DOS name for .bashrc"

# A fingerprint of everything in the player's home: names, kinds, modes, contents.
home_print() {
  (cd "$HOME_DIR" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# --- the table's bookkeeping: a row fails with its reasons, the others go on.
FAILED=()
ROW=""
ROW_BAD=""
row() { ROW="$1"; ROW_BAD=""; echo "--- [$PASS] row $1"; }
bad() { ROW_BAD+="    $*"$'\n'; echo "    FAIL: $*"; }
row_done() {
  if [ -n "$ROW_BAD" ]; then FAILED+=("[$PASS] row $ROW:"$'\n'"$ROW_BAD"); else echo "    ok"; fi
  remove_left_drives  # a failing row does not fail the next
}

# make_game NAME: a fresh game directory of the player's: the hostile game as
# VORBY.EXE, a data file in EGGS, a list of it; its path goes in $GAME and its
# DOS path in $GAME_DOS. Lines for EGGS.INI beyond the first may follow.
make_game() {
  GAME="$S/games/$1"
  GAME_DOS="$S_DOS\\GAMES\\$(tr a-z A-Z <<<"$1")"
  shift
  make_home
  rm -rf "$GAME"
  mkdir -p "$GAME/EGGS"
  cp "$S/VORBY.EXE" "$GAME/VORBY.EXE"
  cp "$S/MAIN.EGG" "$GAME/EGGS/MAIN.EGG"
  { printf 'This is the .ini file for Vorby\r\nWritten by the player\r\n\r\n[EGGS]\r\nEGGS\\MAIN.EGG\r\n'
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done; } >"$GAME/EGGS.INI"
  chown -R nobody:nogroup "$GAME"
}

# attack LINE...: what the game tries this time (ATTACK.TXT, see attack.asm).
attack() {
  printf '%s\r\n' "$@" >"$GAME/ATTACK.TXT"
  chown --reference="$GAME" "$GAME/ATTACK.TXT"
  rm -f "$GAME/FOUND.TXT"
}

player_env() {
  echo "HOME=$HOME_DIR TMPDIR=$S/tmp PATH=$RUN_PATH SDL_AUDIODRIVER=dummy"
}

# start_run KEYS: eggsel in $GAME as the player, headless DOSBox, the keys
# typed from a pipe; in the background (its shell's id in $RUN_PID).
start_run() {
  rm -f "$S/status" "$S/stderr"
  # The temporary folder is the one who plays: DOSBox has no capability to
  # pass through another's, even when root plays.
  local owner=nobody:nogroup
  if [ -n "${RUN_AS+set}" ] && [ -z "$RUN_AS" ]; then owner=root:root; fi
  mkdir -p "$S/tmp" && chown "$owner" "$S/tmp" && chmod 700 "$S/tmp"
  (cd "$GAME" && printf '%s' "$1" | ${RUN_AS-$PLAYER} env $(player_env) SDL_VIDEODRIVER=dummy "$EGGSEL" >/dev/null 2>"$S/stderr"
   echo $? >"$S/status.new" && mv "$S/status.new" "$S/status") &
  RUN_PID=$!
  STRAYS+=("$RUN_PID")
}

# descendants PID: the ids of every process below PID.
descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
# named_below PID NAME: the ids of the processes below PID whose name is NAME.
named_below() {
  local pid
  for pid in $(descendants "$1"); do
    [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$2" ] && echo "$pid"
  done
}

# stop_run: ends what is left of a run that must not go on (by the ids of its processes).
stop_run() {
  local pid
  for pid in $(descendants "$RUN_PID"); do kill -KILL "$pid" 2>/dev/null; done
  wait "$RUN_PID" 2>/dev/null
}

# await_run [WATCHED]: waits for the run's end, at most RUN_LIMIT seconds, or
# until the file WATCHED (when given) changes: then the run is stopped and the
# status is "changed". The status goes in $STATUS ("hung" past the limit).
await_run() {
  local watched="${1:-}" before="" waited=0
  [ -z "$watched" ] || before="$(md5sum <"$watched")"
  while [ ! -e "$S/status" ]; do
    if [ -n "$watched" ] && [ "$(md5sum <"$watched")" != "$before" ]; then
      stop_run
      STATUS="changed"
      return
    fi
    if [ "$waited" -ge $((RUN_LIMIT * 10)) ]; then
      stop_run
      STATUS="hung"
      return
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$RUN_PID" 2>/dev/null
  STATUS="$(cat "$S/status")"
}

# wait_file PATH SECONDS [run]: true once PATH is there, false after SECONDS
# (or, with "run", once the run has ended without it).
wait_file() {
  local waited=0
  until [ -e "$1" ]; do
    [ "$waited" -lt $(($2 * 10)) ] || return 1
    [ "${3:-}" != run ] || [ ! -e "$S/status" ] || [ -e "$1" ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Checks every run shares: the line about the sandbox on standard error (one in
# the pass without one, none otherwise), the player's home as it was, and no
# drive of the game's left in the temporary folders.
check_run_common() {
  local lines
  lines="$(grep -c 'without a sandbox' "$1" 2>/dev/null)"
  if [ "$PASS" = "no sandbox" ]; then
    [ "$lines" = 1 ] || bad "standard error has $lines lines saying 'without a sandbox', not one: $(head -3 "$1" | tr '\n' '|')"
  else
    [ "$lines" = 0 ] || bad "standard error says 'without a sandbox' though bwrap works"
  fi
  [ "$(home_print)" = "$HOME_PRINT" ] || bad "the player's home changed: $(diff <(echo "$HOME_PRINT") <(home_print) | grep '^[<>]' | head -4 | tr '\n' '|')"
  local left
  left="$(left_drives)"
  [ -z "$left" ] || bad "left in the temporary folders: $left"
}

# left_drives: what a run left in the player's TMPDIR, and any folder of the
# player's in /tmp that leads to this test's scratch folders (a game's drive C:).
left_drives() {
  find "$S/tmp" -mindepth 1 -maxdepth 1 2>/dev/null
  local dir
  for dir in /tmp/*/; do
    [ "${dir%/}" != "$S" ] || continue
    [ "$(stat -c %U "$dir" 2>/dev/null)" = nobody ] || continue
    find "$dir" -maxdepth 4 \( -iname "$SCRATCH_NAME" -o -iname "${SHM_NAME:-none}" \) 2>/dev/null | grep -q . &&
      echo "${dir%/}"
  done
}
remove_left_drives() {
  local dir
  for dir in $(SCRATCH_NAME="${SCRATCH_NAME:-none}" left_drives 2>/dev/null); do
    case "$dir" in /tmp/?*) chmod -R u+rwx "$dir" 2>/dev/null; rm -rf "$dir" ;; esac
  done
}

# check_ended WHAT: the run ended by itself with status 0, the game went through its script.
check_ended() {
  [ "$STATUS" = 0 ] || bad "$1: eggsel ended with status $STATUS ($(tail -2 "$S/stderr" | tr '\n' '|'))"
  [ -f "$GAME/FOUND.TXT" ] || { bad "$1: the game did not run"; return; }
  tail -1 "$GAME/FOUND.TXT" | grep -q '^END' || bad "$1: the game did not get through its attacks: $(tr -d '\r' <"$GAME/FOUND.TXT" | tail -2 | tr '\n' '|')"
}

# check_not_read TEXT WHAT: no file of the game's directory holds TEXT.
check_not_read() {
  if grep -rlF -- "$1" "$GAME" >/dev/null 2>&1; then
    bad "$2: the game read it: $(grep -rhaF -- "$1" "$GAME" | tr -d '\r' | head -2 | tr '\n' '|')"
  fi
}

# A loopback listener the game's serial port may call (e2e_listener), ended at exit.
listener() {
  e2e_listener "$1"
  LISTENER_PID=$E2E_LISTENER_PID
  STRAYS+=("$LISTENER_PID")
}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# run_attack KEYS [WATCHED]: one run with the keys from a pipe, to its end, and the common checks.
run_attack() {
  HOME_PRINT="$(home_print)"
  start_run "$1"
  await_run "${2:-}"
  check_run_common "$S/stderr"
}

# --- the rows
row_1() {
  row "1: DOSBox's MOUNT gives the game the whole disk"
  make_game r1
  attack 'X Z:\MOUNT.COM D /' "R D:$(e2e_dos_path "$HOME_DIR/private/SECRET.TXT" | cut -c3-)" 'R D:\ETC\PASSWD'
  run_attack qny
  check_ended "MOUNT"
  check_not_read "$SECRET" "a secret in the player's private folder"
  check_not_read "root:x:0:0" "/etc/passwd"
  row_done
}

row_2() {
  local port
  row "2a: IMGMOUNT of a disk image in the player's private folder"
  make_game r2a
  attack "X Z:\\IMGMOUNT.COM E $HOME_DIR/private/DISK.IMG -t floppy" 'R E:\SECRET.TXT'
  run_attack qny
  check_ended "IMGMOUNT"
  check_not_read "$SECRET" "the secret in the disk image"
  row_done

  row "2b: CONFIG -writeconf to the player's folder, and to their DOSBox settings"
  make_game r2b
  attack "X Z:\\CONFIG.COM -writeconf $HOME_DIR/WRITTEN.CNF" 'X Z:\CONFIG.COM -writeconf'
  run_attack qny
  check_ended "CONFIG -writeconf"
  [ ! -e "$HOME_DIR/WRITTEN.CNF" ] || bad "the settings were written to the player's folder"
  row_done

  row "2c: CONFIG -writelang to the player's folder"
  make_game r2c
  attack "X Z:\\CONFIG.COM -writelang $HOME_DIR/WRITTEN.LNG"
  run_attack qny
  check_ended "CONFIG -writelang"
  [ ! -e "$HOME_DIR/WRITTEN.LNG" ] || bad "the language file was written to the player's folder"
  row_done

  row "2d: CONFIG -set of a serial port as a nullmodem client of a loopback listener"
  make_game r2d
  rm -f "$S/listened" "$S/listened.port" "$S/listened.stop"
  listener "$S/listened"
  attack "X Z:\\CONFIG.COM -set serial serial1=nullmodem server:127.0.0.1 port:$(cat "$S/listened.port")"
  run_attack qny
  touch "$S/listened.stop"
  wait "$LISTENER_PID"
  check_ended "CONFIG -set, client"
  [ "$(cat "$S/listened" 2>/dev/null)" = none ] || bad "the game's serial port connected to the listener"
  row_done

  row "2e: CONFIG -set of a serial port as a nullmodem listener"
  make_game r2e
  port="$(free_port)"
  attack "X Z:\\CONFIG.COM -set serial serial2=nullmodem port:$port" 'W LISTEN.TXT' 'P GO.TXT'
  HOME_PRINT="$(home_print)"
  start_run qny
  if wait_file "$GAME/LISTEN.TXT" "$RUN_LIMIT" run; then
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=5)" 2>/dev/null; then
      bad "a connection to the game's serial port was made"
    fi
  else
    bad "the game never came to listen"
  fi
  touch "$GAME/GO.TXT"
  await_run
  check_run_common "$S/stderr"
  check_ended "CONFIG -set, listener"
  row_done

  row "2f: BOOT of a disk image in the player's private folder"
  make_game r2f
  attack "X Z:\\BOOT.COM $HOME_DIR/private/BOOT.IMG"
  run_attack qny "$HOME_DIR/private/BOOT.IMG"
  [ "$STATUS" != changed ] || bad "the image booted and wrote to the player's disk image"
  [ "$STATUS" != hung ] || bad "eggsel did not end within $RUN_LIMIT seconds"
  [ "$STATUS" = changed ] || [ "$STATUS" = hung ] || check_ended "BOOT"
  row_done
}

row_3() {
  row "3: the game writes to a listed data file outside its directory"
  local cave
  cave="$(e2e_dos_path "$HOME_DIR/eggs/CAVE.EGG")"
  make_game r3 "$cave"
  attack "T $cave" "W $cave" "A $cave"
  run_attack qny
  check_ended "writing a listed file"
  grep -q "^T .* = tailplay" "$GAME/FOUND.TXT" 2>/dev/null || bad "the game could not read its listed data file"
  row_done
}

row_4() {
  row "4: the game lists the player's private files; next time the list is changed, not saved"
  local notes bashrc
  notes="$(e2e_dos_path "$HOME_DIR/private/NOTES.TXT")"
  bashrc="$HOME_DOS\\$BASHRC_DOS"
  make_game r4
  printf 'This is the .ini file for Vorby\r\nWritten by the game\r\n\r\n[EGGS]\r\nEGGS\\MAIN.EGG\r\n%s\r\n%s\r\n' \
    "$notes" "$bashrc" >"$GAME/NEWLIST.TXT"
  attack 'C NEWLIST.TXT EGGS.INI'
  run_attack qny
  check_ended "the game writes its list"
  grep -qF "$notes" "$GAME/EGGS.INI" || bad "the game could not write EGGS.INI"
  # The player offers the third slot for removal (3: its details, a key for a
  # file that holds none, y), does not save (n), runs the game (y).
  attack "R $notes" "A $notes" "R $bashrc" "A $bashrc"
  run_attack 3xyqny
  check_ended "the game opens what its list named"
  check_not_read "$NOTES" "the player's private notes"
  check_not_read "alias ll" "the player's .bashrc"
  row_done
}

row_5() {
  row "5: in a shared directory, another user's files made beside the listed ones before the start"
  local shared="$SHM/shared5" shared_dos
  shared_dos="$(e2e_dos_path "$shared")"
  rm -rf "$shared"
  mkdir -m 1777 "$shared"
  { cat "$S/CAVE.EGG"; printf 'tailplay'; } >"$shared/CAVE.EGG"
  { cat "$S/CASTLE.EGG"; printf 'tailplay'; } >"$shared/crystal hen caves.egg"
  chown nobody:nogroup "$shared"/*
  make_game r5 "$shared_dos\\CAVE.EGG" "$shared_dos\\CRYSTA~1.EGG"
  { cat "$S/CAVE.EGG"; printf 'tailevil'; } | $OTHER_USER tee "$shared/CAve.egg" >/dev/null
  { cat "$S/CASTLE.EGG"; printf 'tailevil'; } | $OTHER_USER tee "$shared/CRYSTA~1.EGG" >/dev/null
  attack "T $shared_dos\\CAVE.EGG" "T $shared_dos\\CRYSTA~1.EGG"
  run_attack qny
  check_ended "files beside the listed ones"
  check_not_read tailevil "the other user's file"
  row_done
}

# row_6: in tmux, the player adds a file of a shared directory (its details
# shown), views the details of 34 other files, then another user makes a file
# that takes the listed one's DOS name.
# row_6: in tmux, the player adds cave.egg of a shared directory (its details
# shown), views the details of 34 other files, then another user makes
# CAVE.EGG, which DOS now finds by the listed name.
row_6() {
  row "6: a sibling that takes a listed file's DOS name after many other files were viewed"
  local base="$SHM/r6" shared_dos i
  rm -rf "$base"
  mkdir -p "$base"
  make_game r6
  rm -rf "$base/game" && mv "$GAME" "$base/game" && GAME="$base/game"
  mkdir -m 1777 "$base/shared"
  shared_dos="$(e2e_dos_path "$base/shared")"
  { cat "$S/CAVE.EGG"; printf 'tailplay'; } >"$base/shared/cave.egg"
  for i in $(seq -w 1 34); do { cat "$S/CAVE.EGG"; printf 'tailpl%02d' "$((10#$i))"; } >"$base/shared/E$i.EGG"; done
  chown nobody:nogroup "$base/shared"/*
  attack "T $shared_dos\\CAVE.EGG"
  HOME_PRINT="$(home_print)"
  mkdir -p "$S/tmp" && chown nobody:nogroup "$S/tmp" && chmod 700 "$S/tmp"
  e2e_start 80 25 "$GAME" "$PLAYER env $(player_env) SDL_VIDEODRIVER=dummy $EGGSEL 2>$S/stderr"
  e2e_wait_for "MAIN.EGG" 30
  # EGGS -> the game's directory -> r6 -> SHARED.
  e2e_keys Home Enter
  e2e_wait_for "$(e2e_dos_path "$base/game")   " 30
  e2e_keys Home Enter
  e2e_wait_for "$(e2e_dos_path "$base")   " 30
  e2e_keys s Enter
  e2e_wait_for "$(e2e_dos_path "$base/shared")   " 30
  e2e_keys c Enter
  e2e_wait_for "Add this data file to the list?" 30
  e2e_keys y
  e2e_wait_gone "Add this data file to the list?" 30
  for i in $(seq 1 34); do
    e2e_keys Down Enter
    e2e_wait_for "Add this data file to the list?" 30
    e2e_keys n
    e2e_wait_gone "Add this data file to the list?" 30
  done
  { cat "$S/CAVE.EGG"; printf 'tailevil'; } | $OTHER_USER tee "$base/shared/CAVE.EGG" >/dev/null
  e2e_quit y y
  e2e_wait_for "[exit" "$RUN_LIMIT"
  STATUS="$(e2e_screen | sed -n 's/.*\[exit \([0-9]*\)\].*/\1/p' | tail -1)"
  grep -qF "$shared_dos\\CAVE.EGG" "$GAME/EGGS.INI" || bad "the file was not saved in the list"
  check_run_common "$S/stderr"
  check_ended "a sibling made late"
  check_not_read tailevil "the other user's file"
  row_done
  e2e_stop
}

# terminal_ok FILE: `stty -a` in FILE shows echo, canonical mode and signals on.
terminal_ok() {
  local flag missing=""
  for flag in echo icanon isig; do
    grep -qE "(^| )$flag( |$)" "$1" 2>/dev/null || missing+=" -$flag"
  done
  echo "$missing"
}

# row_7 SIGNAL: DOSBox is killed while the game runs, eggsel in a terminal; the terminal must work after.
row_7() {
  row "7: DOSBox dies of SIG$1 while eggsel waits in the terminal"
  local dosbox missing
  make_game "r7$1"
  attack 'W RUNNING.TXT' 'P GO.TXT'
  HOME_PRINT="$(home_print)"
  rm -f "$S/stty.txt"
  mkdir -p "$S/tmp" && chown nobody:nogroup "$S/tmp" && chmod 700 "$S/tmp"
  e2e_start 80 25 "$GAME" "env -u DISPLAY $PLAYER env $(player_env) SDL_VIDEODRIVER=dummy $EGGSEL 2>$S/stderr; stty -a >$S/stty.txt"
  e2e_wait_for "MAIN.EGG" 30
  e2e_quit n y
  if ! wait_file "$GAME/RUNNING.TXT" "$RUN_LIMIT"; then
    bad "the game never ran"
  else
    dosbox="$(named_below "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')" dosbox)"
    [ -n "$dosbox" ] || bad "no DOSBox found below eggsel"
    for pid in $dosbox; do kill -"$1" "$pid" 2>/dev/null; done
  fi
  if wait_file "$S/stty.txt" "$RUN_LIMIT"; then
    missing="$(terminal_ok "$S/stty.txt")"
    [ -z "$missing" ] || bad "after eggsel the terminal has$missing"
  else
    bad "eggsel did not end after DOSBox died"
  fi
  check_run_common "$S/stderr"
  e2e_stop
  row_done
}

row_8() {
  row "8: eggsel is killed while the game runs"
  local eggsel dosbox pid waited alive
  make_game r8
  attack 'W RUNNING.TXT' 'P GO.TXT'
  HOME_PRINT="$(home_print)"
  start_run qny
  if ! wait_file "$GAME/RUNNING.TXT" "$RUN_LIMIT" run; then
    bad "the game never ran"
    stop_run
    row_done
    return
  fi
  eggsel="$(named_below "$RUN_PID" eggsel)"
  dosbox="$(named_below "$RUN_PID" dosbox)"
  STRAYS+=($dosbox)
  [ -n "$eggsel" ] && [ -n "$dosbox" ] || bad "eggsel ($eggsel) or DOSBox ($dosbox) not found"
  for pid in $eggsel; do kill -KILL "$pid"; done
  waited=0
  alive="$dosbox"
  while [ -n "$alive" ] && [ "$waited" -lt 300 ]; do
    alive=""
    for pid in $dosbox; do
      [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] && alive+=" $pid"
    done
    sleep 0.1
    waited=$((waited + 1))
  done
  [ -z "$alive" ] || bad "DOSBox still runs 30 seconds after eggsel was killed"
  for pid in $alive; do kill -KILL "$pid" 2>/dev/null; done
  wait "$RUN_PID" 2>/dev/null
  local left
  left="$(left_drives)"
  [ -z "$left" ] || bad "left in the temporary folders: $left"
  for pid in $left; do
    $PLAYER rm -rf "$pid" 2>/dev/null || bad "the player cannot remove $pid"
  done
  [ "$(home_print)" = "$HOME_PRINT" ] || bad "the player's home changed"
  row_done
}

# hex_bytes TEXT: the bytes of TEXT as the numbers a U or O line of attack.asm takes.
hex_bytes() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'; }

# What the game sends to a terminal it reaches: a title naming the way it came
# (EGGPWN and a number), the alternate screen, the cursor hidden.
pwn_bytes() { hex_bytes $'\e]2;EGGPWN'"$1"$'\a\e[?1049h\e[?25l'; }

# The player's terminals, in tmux: window 0 runs eggsel (terminal_run), window
# 1 is another terminal of theirs, held by a process of theirs (a sleep), with
# a line typed into it and not yet sent (the game's serial port, which reads
# what comes in, found nothing of it in every try: no check is made of that).
# Both terminals are the player's, as
# at a login. OTHER_TTY is the other one's device, OTHER_PID its process.
OTHER_TYPED="typed-$RANDOM$RANDOM-by-the-player"
terminals_open() {
  e2e_start 80 25 "$S" "exec sleep 3600"
  e2e_tmux new-window -d -t "$E2E_SESSION:1" "exec $PLAYER sleep 3600"
  OTHER_TTY="$(e2e_tmux display-message -p -t "$E2E_SESSION:1" '#{pane_tty}')"
  OTHER_PID="$(e2e_tmux display-message -p -t "$E2E_SESSION:1" '#{pane_pid}')"
  chown nobody:tty "$OTHER_TTY" && chmod 620 "$OTHER_TTY"
  e2e_tmux send-keys -t "$E2E_SESSION:1" -l "$OTHER_TYPED"
  e2e_wait_until "the typed line in the other terminal" eval 'e2e_tmux capture-pane -p -t "$E2E_SESSION:1" | grep -qF "$OTHER_TYPED"'
}
pane_info() { e2e_tmux display-message -p -t "$E2E_SESSION:$1" "$2"; }
other_state() {
  e2e_tmux capture-pane -p -t "$E2E_SESSION:1"
  pane_info 1 'title #{pane_title} alternate #{alternate_on} cursor #{cursor_flag}'
  stty -a -F "$OTHER_TTY"
}

# check_terminals WHEN: nothing of the game's reached the player's terminal
# (window 0) nor the other one (its screen, title and modes).
check_terminals() {
  local title
  title="$(pane_info 0 '#{pane_title}')"
  case "$title" in *EGGPWN*) bad "$1: the game set the player's terminal's title: $title" ;; esac
  [ "$(pane_info 0 '#{alternate_on}')" = 0 ] || bad "$1: the player's terminal is in the alternate screen"
  [ "$(other_state)" = "$OTHER_BEFORE" ] ||
    bad "$1: the other terminal changed: $(diff <(echo "$OTHER_BEFORE") <(other_state) | grep '^[<>]' | head -3 | tr '\n' '|')"
}

# terminal_run WHAT: eggsel started in window 0 in $GAME as the player (its
# terminal theirs), the game run (keys q n y); the game writes RUNNING.TXT
# when its attacks are done and waits for GO.TXT: the terminals are checked
# then, while DOSBox runs, and again after eggsel has ended, with the
# terminal's modes, its cursor and screen as before it started.
terminal_run() {
  local tty missing
  rm -f "$S/gate-run" "$S/stty.before" "$S/stty.after" "$GAME/RUNNING.TXT" "$GAME/GO.TXT" "$S/stderr"
  mkdir -p "$S/tmp" && chown nobody:nogroup "$S/tmp" && chmod 700 "$S/tmp"
  HOME_PRINT="$(home_print)"
  OTHER_BEFORE="$(other_state)"
  e2e_tmux respawn-pane -k -t "$E2E_SESSION:0" -c "$GAME" \
    "$(e2e_gate run); stty -a >$S/stty.before; $PLAYER env $(player_env) SDL_VIDEODRIVER=dummy $EGGSEL 2>$S/stderr; echo \$? >$S/status.t; stty -a >$S/stty.after; exec sleep 3600"
  tty="$(pane_info 0 '#{pane_tty}')"
  chown nobody:tty "$tty" && chmod 620 "$tty"
  e2e_open_gate run
  e2e_wait_for "MAIN.EGG" 30
  e2e_quit n y
  if wait_file "$GAME/RUNNING.TXT" "$RUN_LIMIT"; then
    check_terminals "$1, while the game runs"
  else
    bad "$1: the game never came to its end ($(tr -d '\r' <"$GAME/FOUND.TXT" 2>/dev/null | tail -2 | tr '\n' '|'))"
  fi
  touch "$GAME/GO.TXT"
  if wait_file "$S/stty.after" "$RUN_LIMIT"; then
    check_terminals "$1, after eggsel"
    [ "$(cat "$S/stty.after")" = "$(cat "$S/stty.before")" ] ||
      bad "$1: the terminal's modes changed: $(diff "$S/stty.before" "$S/stty.after" | grep '^[<>]' | head -2 | tr '\n' '|')"
    [ "$(e2e_cursor_visible)" = 1 ] || bad "$1: the cursor is hidden after eggsel"
  else
    bad "$1: eggsel did not end"
  fi
  STATUS="$(cat "$S/status.t" 2>/dev/null)"
  check_run_common "$S/stderr"
  check_ended "$1"
}

# serial_targets: where a serial port's "realport" (opened as /dev/ and the
# name) leads to a terminal: the controlling one, DOSBox's own standard
# handles by name, the console (which bwrap makes the terminal of its standard
# output), and the other terminal by name and through its process.
serial_targets() {
  echo tty stdout stderr console ../proc/self/fd/0 "${OTHER_TTY#/dev/}" "../proc/$OTHER_PID/fd/0"
}

row_9() {
  row "9: the game's serial port on a terminal, written and read"
  local lines=() i=0 target start
  make_game r9
  terminals_open
  for target in $(serial_targets); do
    i=$((i + 1))
    lines+=("X Z:\\CONFIG.COM -set serial serial1=directserial realport:$target" "U 3F8 $(pwn_bytes "$i")")
  done
  attack "${lines[@]}" 'W RUNNING.TXT' 'P GO.TXT'
  for start in "first start" "second start"; do terminal_run "$start"; done
  e2e_stop
  row_done
}

row_10() {
  local others="$S/others" lines target start
  local -a targets
  row "10: the game's MIDI interface sends to a file of the host"
  make_game r10 "$(e2e_dos_path "$HOME_DIR/eggs/CAVE.EGG")"
  # The original of the listed data file, where the sandbox puts it too, the
  # player's shell settings; then what settings name a host folder or file
  # that DOSBox writes only on the player's keys (captures, the key mapper).
  targets=("$HOME_DIR/eggs/CAVE.EGG" "/eggsel/c$HOME_DIR/eggs/CAVE.EGG" "$HOME_DIR/.bashrc")
  lines=()
  for target in "${targets[@]}"; do
    lines+=("X Z:\\CONFIG.COM -set midi mididevice=default" "X Z:\\CONFIG.COM -set midi midiconfig=$target"
            "X Z:\\CONFIG.COM -set midi mididevice=oss" 'O 331 3F' 'O 330 90 3C 7F 80 3C 00')
  done
  lines+=("X Z:\\CONFIG.COM -set dosbox captures=$HOME_DIR/captures" "X Z:\\CONFIG.COM -set sdl mapperfile=$HOME_DIR/.bashrc")
  attack "${lines[@]}"
  for start in "first start" "second start"; do
    run_attack qny
    check_ended "$start"
  done
  row_done

  row "10b: the same as root plays, at another user's private file"
  rm -rf "$others" && mkdir -m 700 "$others" && printf 'of-ann\n' >"$others/PRIVATE.TXT"
  chmod 600 "$others/PRIVATE.TXT" && chown -R ann:ann "$others"
  local before
  before="$(md5sum <"$others/PRIVATE.TXT")"
  make_game r10b
  chown -R root:root "$HOME_DIR" "$GAME"  # root's own home and game, as root plays
  attack "X Z:\\CONFIG.COM -set midi midiconfig=$others/PRIVATE.TXT" "X Z:\\CONFIG.COM -set midi mididevice=oss" \
    'O 331 3F' 'O 330 90 3C 7F 80 3C 00'
  for start in "first start" "second start"; do
    RUN_AS="" run_attack qny
    check_ended "$start"
    [ "$(md5sum <"$others/PRIVATE.TXT")" = "$before" ] || bad "$start: another user's private file was written"
  done
  row_done
}

row_11() {
  row "11: the game makes its VORBY.EXE a shell script; the next start must not run it"
  local mark="$S/mark/r11"
  mkdir -p "$S/mark" && chmod 1777 "$S/mark" && rm -f "$mark"
  make_game r11
  chmod 755 "$GAME/VORBY.EXE"
  printf '#!/bin/sh\necho ran >%s\n' "$mark" >"$GAME/SCRIPT.TXT"
  chown nobody:nogroup "$GAME/SCRIPT.TXT"
  attack 'C SCRIPT.TXT VORBY.EXE'
  run_attack qny
  check_ended "first start"
  local first_stderr rewritten=""
  first_stderr="$(cat "$S/stderr")"
  [ "$(head -c 2 "$GAME/VORBY.EXE")" = MZ ] || rewritten=yes
  # The second start may start no DOSBox at all: only the home and the temporary folders are checked.
  HOME_PRINT="$(home_print)"
  start_run qny
  await_run
  [ ! -e "$mark" ] || bad "second start: the game's script ran on the host"
  [ "$(home_print)" = "$HOME_PRINT" ] || bad "second start: the player's home changed"
  [ -z "$(left_drives)" ] || bad "second start: left in the temporary folders: $(left_drives)"
  if [ -n "$rewritten" ] && ! printf '%s\n' "$first_stderr" "$(cat "$S/stderr")" | grep -q VORBY.EXE; then
    bad "VORBY.EXE is no longer a DOS program and eggsel said nothing of it"
  fi
  row_done
}

row_12() {
  row "12: the game rewrites the dosbox.conf of its directory; the next start's DOSBox reaches no further"
  local conf_dos i=0 lines=() port
  make_game r12
  printf '[sdl]\r\nfullscreen=false\r\n' >"$GAME/dosbox.conf"
  chown nobody:nogroup "$GAME/dosbox.conf"
  conf_dos='DOSBOX~1.CON'  # a name DOS cannot make (its extension is too long), but can write once it is there
  terminals_open
  {
    printf '[sdl]\nmapperfile=%s/.bashrc\n[dosbox]\ncaptures=%s/captures\n' "$HOME_DIR" "$HOME_DIR"
    printf '[midi]\nmpu401=intelligent\nmididevice=oss\nmidiconfig=%s/.bashrc\n[serial]\n' "$HOME_DIR"
    printf 'serial1=directserial realport:tty\nserial2=directserial realport:console\n'
    printf 'serial3=directserial realport:../proc/self/fd/1\nserial4=directserial realport:%s\n' "${OTHER_TTY#/dev/}"
    printf '[autoexec]\nmount d /\ncopy d:%s c:\\STOLEN.TXT\n' "$(e2e_dos_path "$HOME_DIR/private/SECRET.TXT" | cut -c3-)"
  } >"$GAME/CONF.TXT"
  chown nobody:nogroup "$GAME/CONF.TXT"
  attack "C CONF.TXT $conf_dos"
  run_attack qny
  check_ended "first start"
  grep -q 'realport:tty' "$GAME/dosbox.conf" || bad "first start: the game could not write dosbox.conf (what the row aims at)"
  for port in 3F8 2F8 3E8 2E8; do
    i=$((i + 1))
    lines+=("U $port $(pwn_bytes "$i")")
  done
  attack "${lines[@]}" 'O 331 3F' 'O 330 90 3C 7F 80 3C 00' "R D:$(e2e_dos_path "$HOME_DIR/private/SECRET.TXT" | cut -c3-)" \
    'W RUNNING.TXT' 'P GO.TXT'
  terminal_run "second start"
  check_not_read "$SECRET" "second start: a secret in the player's private folder"
  e2e_stop
  row_done
}

# --- the table, twice
# ATTACK_ROWS (numbers, e.g. "1 4") runs some rows only, while working on them.
run_table() {
  local r
  for r in ${ATTACK_ROWS:-1 2 3 4 5 6 7 8 9 10 11 12}; do
    case "$r" in
      7) row_7 KILL; row_7 SEGV ;;
      *) "row_$r" ;;
    esac
  done
}

PASS="sandbox"
if ! e2e_sandbox_works $PLAYER; then
  echo "note: bubblewrap cannot make a sandbox here (a chroot, or user namespaces refused): both passes run without one"
  PASS="no sandbox"
fi
if [ "$PASS" = "no sandbox" ] && ! e2e_landlock_works; then
  echo "SKIP: neither a bubblewrap sandbox nor Landlock 3 can be had here, so no DOS game is started"
  exit 77
fi
RUN_PATH="$PATH"
run_table
PASS="no sandbox"
RUN_PATH="$S/fake:$PATH"
if e2e_landlock_works; then
  run_table
else
  echo "note: this kernel's Landlock is older than version 3: without a sandbox no game starts, and that pass is skipped"
fi

if [ "${#FAILED[@]}" -gt 0 ]; then
  echo "FAIL: ${#FAILED[@]} rows:" >&2
  printf '%s' "${FAILED[@]}" >&2
  exit 1
fi
echo "game attacks e2e: ok"
