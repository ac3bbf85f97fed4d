#!/usr/bin/env bash
# Only the player's own files: a sibling of the game directory whose name
# differs only in case (as another user can make one in a shared directory),
# the game directory renamed or removed while the program runs, FIFOs where
# files are expected, a file size limit, and the DOS length limit of a
# directory. The program runs as a shell starts it: default signal dispositions.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

E2E_SCRATCH="$(mktemp -d /tmp/eoXXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
# The demo's EGGS listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG OLD.EGG


new_game() { e2e_demo_game "$1"; }

# A game of someone else's beside the player's: its data file CASTLE.EGG is
# another one (CAVE.EGG's), and its VORBY.EXE leaves a mark where it ran.
intruder_game() {
  new_game "$1"
  cp "$1/EGGS/CAVE.EGG" "$1/EGGS/CASTLE.EGG"
  printf '#!/bin/sh\ntouch "%s/intruder-ran"\necho INTRUDER\n' "$E2E_SCRATCH" >"$1/VORBY.EXE"
  printf 'This is the .ini file for Vorby\r\ntheirs\r\n\r\n[EGGS]\r\nC:\\THEIRS.EGG\r\n' >"$1/EGGS.INI"
}

# Chooses CASTLE.EGG in the start-up listing of EGGS and adds it, checking
# that the details shown are the player's castle.
add_castle() {
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_keys Down Down Down Down Enter
  e2e_wait_for "Add this data file to the list? Please press Y or N..."
  e2e_expect_screen "Castle Cluckenstein"
  e2e_keys y
  e2e_wait_for "2: $1\\EGGS\\CASTLE.EGG"
}

echo "--- a case-variant sibling of the game directory: details, list and game are the player's"
SHARED="$E2E_SCRATCH/shared"
mkdir -p "$SHARED"
chmod 1777 "$SHARED"
new_game "$SHARED/game"
intruder_game "$SHARED/GAME"
intruder_ini="$(cksum <"$SHARED/GAME/EGGS.INI")"
GAME_DOS="$(e2e_dos_path "$(cd "$SHARED/game" && pwd -P)")"
e2e_run_in_shell "$SHARED/game" "$EGGSEL"
e2e_wait_for "P: $GAME_DOS\\EGGS\\MAIN.EGG"
add_castle "$GAME_DOS"
# From EGGS\ADDONS the listed castle is found through the start directory: still the player's.
e2e_keys Up Up Up Enter
e2e_wait_for "$GAME_DOS\EGGS\ADDONS "
e2e_keys 2
e2e_wait_for "Sure you want to remove this file from the list?"
e2e_expect_screen "Castle Cluckenstein"
e2e_keys n
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit y y
e2e_wait_for "[exit 0]"
e2e_expect_screen "directory: $SHARED/game"
e2e_expect_screen "$GAME_DOS\\EGGS\\CASTLE.EGG"
grep -qF "$GAME_DOS\\EGGS\\CASTLE.EGG" "$SHARED/game/EGGS.INI" || e2e_fail "the player's list was not saved"
e2e_expect_equal "$(cksum <"$SHARED/GAME/EGGS.INI")" "$intruder_ini" "the sibling's list file"
[ ! -e "$E2E_SCRATCH/intruder-ran" ] || e2e_fail "the sibling's VORBY.EXE was started"

echo "--- the game directory renamed while the program runs: saved and started there"
rm -rf "$SHARED/game"
new_game "$SHARED/game"
e2e_run_in_shell "$SHARED/game" "$EGGSEL"
add_castle "$GAME_DOS"
mv "$SHARED/game" "$SHARED/moved"
e2e_quit y y
e2e_wait_for "[exit 0]"
e2e_expect_screen "directory: $SHARED/moved"
grep -qF "$GAME_DOS\\EGGS\\CASTLE.EGG" "$SHARED/moved/EGGS.INI" || e2e_fail "the list was not saved in the renamed directory"
e2e_expect_equal "$(cksum <"$SHARED/GAME/EGGS.INI")" "$intruder_ini" "the sibling's list file after the rename"
[ ! -e "$E2E_SCRATCH/intruder-ran" ] || e2e_fail "the sibling's VORBY.EXE was started after the rename"

echo "--- the game directory removed while the program runs: no game started from anywhere"
new_game "$SHARED/game"
e2e_run_in_shell "$SHARED" "cd game && $EGGSEL"
add_castle "$GAME_DOS"
rm -rf "$SHARED/game"
e2e_quit n y
e2e_expect_fatal "Couldn't launch VORBY.EXE"
e2e_expect_equal "$(cksum <"$SHARED/GAME/EGGS.INI")" "$intruder_ini" "the sibling's list file after the removal"
[ ! -e "$E2E_SCRATCH/intruder-ran" ] || e2e_fail "the sibling's VORBY.EXE was started after the removal"

echo "--- FIFOs as the list file and the command-line file: nothing waits, the save is refused"
GAME="$E2E_SCRATCH/fifos"
new_game "$GAME"
GAME_DOS="$(e2e_dos_path "$GAME")"
rm "$GAME/EGGS.INI"
mkfifo "$GAME/EGGS.INI" "$GAME/EGGS/PIPE.EGG"
e2e_run_in_shell "$GAME" "$EGGSEL EGGS/PIPE.EGG"
e2e_wait_for "ERROR: Couldn't open file for reading! Hit a key..."
e2e_expect_screen "P: $GAME_DOS\\EGGS\\MAIN.EGG"
e2e_keys x
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit y
e2e_expect_fatal "Can't open file for writing"
[ -p "$GAME/EGGS.INI" ] || e2e_fail "the FIFO in place of the list file was replaced"

echo "--- a FIFO as the game: not started, nothing waits"
rm "$GAME/EGGS.INI" "$GAME/VORBY.EXE"
mkfifo "$GAME/VORBY.EXE"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit n y
e2e_expect_fatal "Couldn't launch VORBY.EXE"

echo "--- a Linux program as the game (pwd): started from the file checked, in the start directory"
rm "$GAME/VORBY.EXE"
cp /bin/pwd "$GAME/VORBY.EXE" || e2e_fail "no /bin/pwd"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit n y
e2e_wait_for "[exit 0]"
e2e_expect_equal "$(e2e_screen | grep -B1 -F '[exit 0]' | head -n 1)" "$GAME" "what the game printed"

echo "--- a file size limit (ulimit -f 0): the save fails plainly, the old list stays"
GAME="$E2E_SCRATCH/limited"
new_game "$GAME"
GAME_DOS="$(e2e_dos_path "$GAME")"
old="$(cksum <"$GAME/EGGS.INI")"
e2e_run_in_shell "$GAME" "bash -c 'ulimit -f 0; exec $EGGSEL'"
add_castle "$GAME_DOS"
e2e_quit y
e2e_expect_fatal "Couldn't write EGGS.INI"
e2e_expect_equal "$(cksum <"$GAME/EGGS.INI")" "$old" "the list file after a save over the size limit"
e2e_expect_equal "$(ls -A "$GAME" | tr '\n' ' ')" "EGGS EGGS.INI VORBY.EXE " "the game directory after the failed save"

echo "--- a directory one character beyond DOS's 65: refused, and the program goes on"
GAME="$E2E_SCRATCH/deep"
new_game "$GAME"
GAME_DOS="$(e2e_dos_path "$GAME")"
dir="$GAME/EGGS"
length=$((${#GAME_DOS} + 5))
keys=()
while [ $((65 - length)) -gt 9 ]; do
  dir="$dir/ABCDEFGH"
  length=$((length + 9))
  keys+=(Down Enter)
done
last="$(printf 'A%.0s' $(seq 1 $((65 - length - 1))))"
dir="$dir/$last"
mkdir -p "$dir/DEEP"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
# Every level lists ".." and then the next one.
e2e_keys "${keys[@]}" Down Enter
deepest="$(e2e_dos_path "$dir")"
e2e_expect_equal "${#deepest}" 65 "the deepest directory's DOS path"
e2e_wait_for "$deepest "
e2e_keys Down Enter
e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."
e2e_keys x
e2e_wait_for "$deepest "
e2e_expect_equal "$(e2e_text_at 4 8 15)" "DEEP           " "the listing after the refusal"
e2e_keys Up Enter
e2e_wait_for "${deepest%\\*} "
e2e_quit n n
e2e_wait_for "[exit 0]"

echo "--- a data file in a directory beyond DOS's 65, given on the command line: DOS opens it, up to 79"
cp "$GAME/EGGS/CAVE.EGG" "$dir/DEEP/X.EGG"
e2e_run_in_shell "$GAME" "$EGGSEL $dir/DEEP/X.EGG"
e2e_wait_for "Add this data file to the list? Please press Y or N..."
e2e_keys n
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit n n
e2e_wait_for "[exit 0]"
# A full path of 80 characters or more is more than DOS takes.
mkdir -p "$dir/DEEP/ABCDEFGH"
long_file="$dir/DEEP/ABCDEFGH/ABCDEFGH.EGG"
e2e_expect_equal "$(($(e2e_dos_path "$long_file" | wc -c) - 1 - 2 >= 80))" 1 "the long file's path without its drive"
cp "$GAME/EGGS/CAVE.EGG" "$long_file"
e2e_run_in_shell "$GAME" "$EGGSEL $long_file"
e2e_wait_for "ERROR: Couldn't open file for reading! Hit a key..."
e2e_keys x
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_expect_equal "$(e2e_text_at 4 20 40)" "2:                                      " "the selection after the refused file"
e2e_quit n n
e2e_wait_for "[exit 0]"

echo "--- a relative line of 254 characters in EGGS.INI: refused when read, so the saved list reads again"
GAME="$E2E_SCRATCH/long"
new_game "$GAME"
GAME_DOS="$(e2e_dos_path "$GAME")"
long="$(printf 'A%.0s' $(seq 1 254))"
printf 'This is the .ini file for Vorby\r\nmine\r\n\r\n[EGGS]\r\nEGGS\\CAVE.EGG\r\n%s\r\n' "$long" >"$GAME/EGGS.INI"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "ERROR: Couldn't open file for reading! Hit a key..."
e2e_keys x
e2e_wait_for "P: $GAME_DOS\\EGGS\\CAVE.EGG"
e2e_expect_equal "$(e2e_text_at 4 20 40)" "2:                                      " "the selection after the refused line"
e2e_quit y n
e2e_wait_for "[exit 0]"
grep -qF "$long" "$GAME/EGGS.INI" && e2e_fail "the refused line was saved"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "P: $GAME_DOS\\EGGS\\CAVE.EGG"
e2e_quit_answering_no

echo "--- EGGS.INI and VORBY.EXE links to /dev/null: the default entry, the save and the launch refused"
rm "$GAME/EGGS.INI" "$GAME/VORBY.EXE"
ln -s /dev/null "$GAME/EGGS.INI"
ln -s /dev/null "$GAME/VORBY.EXE"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "P: $GAME_DOS\\EGGS\\MAIN.EGG"
e2e_quit y
e2e_expect_fatal "Can't open file for writing"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_quit n y
e2e_expect_fatal "Couldn't launch VORBY.EXE"
e2e_expect_equal "$(readlink "$GAME/EGGS.INI") $(readlink "$GAME/VORBY.EXE")" "/dev/null /dev/null" "the links"
[ -c /dev/null ] || e2e_fail "/dev/null is no longer the null device"

echo "1 passed, 0 failed"
