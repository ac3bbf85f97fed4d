#!/usr/bin/env bash
# The command line's options as a user meets them in a terminal: --help,
# --version and a wrong option answer at once, draw nothing and touch no file;
# "--" lets a data file whose name begins with "-" through.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

# The version the build gives the program.
VERSION="$(sed -nE 's/^project\(eggsel VERSION ([0-9.]+).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
[ -n "$VERSION" ] || e2e_fail "no version in CMakeLists.txt"

e2e_demo_game
GAME="$E2E_GAME"
rm "$GAME/EGGS.INI"
cp "$GAME/EGGS/CAVE.EGG" "$GAME/EGGS/-CAVE.EGG"
# Nothing in the game directory may change: no list file written, no file added.
game_state() { (cd "$GAME" && find . -printf '%p %s %m\n' | sort && cat ./* 2>/dev/null | cksum); }
before="$(game_state)"

echo "--- in a terminal: status, output, and nothing drawn"
# ARGUMENTS|STATUS|first line of the output
cases=(
  "--help|0|Usage: eggsel [FILE]"
  "-h|0|Usage: eggsel [FILE]"
  "--version|0|eggsel $VERSION"
  "-V|0|eggsel $VERSION"
  "-x|2|eggsel: unknown option '-x' (try 'eggsel --help')"
  "--hel|2|eggsel: unknown option '--hel' (try 'eggsel --help')"
  "CAVE.EGG -q|2|eggsel: unknown option '-q' (try 'eggsel --help')"
  "-CAVE.EGG|2|eggsel: unknown option '-CAVE.EGG' (try 'eggsel --help')"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments status first <<<"$case"
  e2e_shell 80 25 "$GAME"
  # The first line of the screen is the command itself; the answer follows at once.
  e2e_type "clear; $EGGSEL $arguments 2>&1 | head -n 1; echo \"[exit \${PIPESTATUS[0]}]\""
  e2e_keys Enter
  e2e_wait_for "[exit $status]" 5
  e2e_expect_equal "$(e2e_row 1)" "$first" "eggsel $arguments: the first line"
  e2e_expect_equal "$(e2e_row 2)" "[exit $status]" "eggsel $arguments: the status"
done

echo "--- standard output and standard error apart; keys piped are not read"
# Were the options ignored, the piped keys would save a list file (q, then Y to save).
out="$(cd "$GAME" && printf 'qyn' | "$EGGSEL" --bogus 2>"$E2E_SCRATCH/err")"
status=$?
e2e_expect_equal "$status" 2 "a wrong option: the status"
e2e_expect_equal "$out" "" "a wrong option: standard output"
e2e_expect_equal "$(cat "$E2E_SCRATCH/err")" "eggsel: unknown option '--bogus' (try 'eggsel --help')" "a wrong option: standard error"
for option in --help --version; do
  out="$(cd "$GAME" && printf 'qyn' | "$EGGSEL" "$option" 2>"$E2E_SCRATCH/err")"
  e2e_expect_equal "$?" 0 "$option: the status"
  [ -n "$out" ] || e2e_fail "$option: nothing on standard output"
  e2e_expect_equal "$(cat "$E2E_SCRATCH/err")" "" "$option: standard error"
done
e2e_expect_equal "$(game_state)" "$before" "the game directory after the options"
[ "$(cd "$GAME" && printf 'qyn' | "$EGGSEL" --help | head -c 6)" = "Usage:" ] || e2e_fail "--help: the first line"

echo "--- '--' ends the options: a data file named -CAVE.EGG"
e2e_start 80 25 "$GAME" "$EGGSEL -- -CAVE.EGG"
e2e_wait_for "Add this data file to the list? Please press Y or N..."
e2e_expect_screen "\\EGGS\\-CAVE.EGG"
e2e_keys n
e2e_wait_gone "Add this data file"
e2e_quit_answering_no
e2e_expect_equal "$(game_state)" "$before" "the game directory after a session answering no"

echo "options e2e: ok"
