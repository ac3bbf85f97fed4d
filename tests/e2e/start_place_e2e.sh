#!/usr/bin/env bash
# Started outside the game's directory (in the home directory, say): the
# screen is the one the program always shows there, and after the end one line
# on standard error says that this is no game directory and where to start it.
# Where any of the game's own files lies, nothing more is said.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

e2e_scratch_copy "$(dirname "$0")/../../demo"
PLACE="$E2E_SCRATCH/home"
mkdir -p "$PLACE/Documents" && echo "a letter" >"$PLACE/notes.txt"
line_for() { echo "eggsel: $1 is not a game directory (no EGGS.INI, EGGS or VORBY.EXE): start eggsel in the game's folder"; }

# run_in DIR KEYS...: the program started in DIR from a shell, standard error
# into a file ($ERR), KEYS typed in turn, each once its step shows.
ERR="$E2E_SCRATCH/err"
run_in() {
  local dir="$1"
  shift
  e2e_shell 80 25 "$dir"
  e2e_type_command "$EGGSEL 2>$ERR"
  e2e_wait_for "VORBY EGG SELECTOR"
}

echo "--- in a directory with none of the game's files"
run_in "$PLACE"
# The screen as ever there: EGGS cannot be entered, the listing is the start directory's.
e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."
e2e_keys x
e2e_wait_for "DOCUME~1"
e2e_expect_screen "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit n n
e2e_wait_for "[exit 0]"
e2e_expect_equal "$(cat "$ERR")" "$(line_for "$PLACE")" "standard error"
[ ! -e "$PLACE/EGGS.INI" ] || e2e_fail "a list file was written"

echo "--- the line shows in the terminal after the screen is gone, and follows a launch's cause"
e2e_shell 80 25 "$PLACE"
e2e_type_command "clear; $EGGSEL"
e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."
e2e_keys x
e2e_quit n y
e2e_wait_for "Couldn't launch VORBY.EXE"
e2e_keys x
e2e_wait_for "[exit 1]"
# The lines as written, a long one joined where the window wrapped it.
e2e_expect_equal "$(e2e_tmux capture-pane -p -J -t "$E2E_SESSION" | grep -B2 -xF '[exit 1]' | head -n 2)" \
  "$(line_for "$PLACE")
eggsel: VORBY.EXE is not in the start directory" "the last lines before the status"

echo "--- any one of the game's files: nothing said"
for what in EGGS.INI EGGS VORBY.EXE eggs.ini; do
  game="$E2E_SCRATCH/has-$what"
  mkdir -p "$game"
  case "$what" in
    EGGS) mkdir "$game/EGGS" ;;
    VORBY.EXE) cp "$E2E_COPY/VORBY.EXE" "$game/" ;;
    *) printf '[EGGS]\r\n' >"$game/$what" ;;
  esac
  run_in "$game"
  [ "$what" = EGGS ] || { e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."; e2e_keys x; }
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_quit n n
  e2e_wait_for "[exit 0]"
  e2e_expect_equal "$(cat "$ERR")" "" "with $what: standard error"
done
echo "ok"
