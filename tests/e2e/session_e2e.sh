#!/usr/bin/env bash
# A whole session as a player has it: the list file read at start-up, files
# added, replaced and removed with the keys, the list saved, and the stand-in
# game started in the start directory with the new list.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

slot() { e2e_text_at 4 $((18 + $1)) 74 | sed 's/ *$//'; }
# The text colour of a selection row's whole text, label and path (a blank shows
# no text colour), when every cell has the same; else the colours found, each once.
slot_colour() {
  local text
  text="$(slot "$1")"
  e2e_row_colours $((18 + $1)) | sed -n "4,$((3 + ${#text}))p" | cut -d' ' -f1 | sort -u | tr '\n' ' ' | sed 's/ $//'
}
new_game_dir() {
  e2e_demo_game
  GAME="$E2E_GAME"
  GAME_DOS="$(e2e_dos_path "$(cd "$GAME" && pwd -P)")"
}

echo "--- the list file, adding, replacing and removing"
new_game_dir
e2e_start 80 25 "$GAME" "$EGGSEL"
e2e_wait_for "P: $GAME_DOS\\EGGS\\MAIN.EGG"
e2e_wait_for "$GAME_DOS\\EGGS"
# Listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG OLD.EGG
e2e_keys Down Down Down Down Enter
e2e_wait_for "Add this data file to the list? Please press Y or N..."
e2e_expect_screen "Type:     Secondary data file"
e2e_expect_screen "File:     $GAME_DOS\\EGGS\\CASTLE.EGG"
# Escape typed just before another key would arrive with it as Alt+ that key:
# the Escape is read alone before the next keys.
e2e_keys Enter Escape
e2e_wait_keys_read
e2e_keys Down y
e2e_wait_for "2: $GAME_DOS\\EGGS\\CASTLE.EGG"
e2e_expect_screen "Welcome to the Vorby Egg Selector v1.2!"
e2e_keys Down Enter
e2e_wait_for "Add this data file"
e2e_keys y
e2e_wait_for "3: $GAME_DOS\\EGGS\\CAVE.EGG"

# The same file again, and a file that is no data file for this version.
e2e_keys Enter
e2e_wait_for "ERROR: That file's in the list already! Hit a key..."
e2e_keys x
e2e_wait_gone "ERROR:"
e2e_keys Down Down Enter
e2e_wait_for "ERROR: Not a data file for this version of Vorby! Hit a key..."
e2e_keys x
e2e_wait_gone "ERROR:"

# Removal: the slot in question white, the others light red; "4" and "5" do nothing.
e2e_keys 4 5 2
e2e_wait_for "Sure you want to remove this file from the list? Please press Y or N..."
e2e_expect_screen "File:     $GAME_DOS\\EGGS\\CASTLE.EGG"
e2e_expect_equal "$(slot_colour 2)" "97" "the slot offered for removal"
e2e_expect_equal "$(slot_colour 1)" "91" "slot P during the removal question"
e2e_expect_equal "$(slot_colour 3)" "91" "slot 3 during the removal question"
e2e_keys y
e2e_wait_gone "Sure you want"
e2e_expect_equal "$(slot 2)" "2: $GAME_DOS\\EGGS\\CAVE.EGG" "slot 3 moved up"
e2e_expect_equal "$(slot 3)" "3:" "the freed slot"
e2e_expect_equal "$(slot_colour 1)" "97" "slot P after the question"

# Slot P's file chosen in the browser is a duplicate too.
e2e_keys Up Enter
e2e_wait_for "That file's in the list already"
e2e_keys x
e2e_wait_gone "ERROR:"

echo "--- saving and starting the game"
e2e_keys q
e2e_wait_for "Save this list of data files to EGGS.INI? Please press Y or N..."
e2e_keys y
e2e_wait_for "Run VORBY.EXE now? Please press Y or N..."
e2e_keys y
e2e_wait_for "[exit 0]"
e2e_expect_screen "VORBY stand-in started"
e2e_expect_screen "directory: $(cd "$GAME" && pwd -P)"
e2e_expect_screen "arguments: 0"
expected_ini="$(printf 'This is the .ini file for Vorby\r\nWritten by the Vorby Egg Selector for Linux, 2026\r\n\r\n[EGGS]\r\n%s\r\n%s\r\n' \
  "$GAME_DOS\\EGGS\\MAIN.EGG" "$GAME_DOS\\EGGS\\CAVE.EGG" | od -c)"
e2e_expect_equal "$(od -c <"$GAME/EGGS.INI")" "$expected_ini" "the saved EGGS.INI"
e2e_expect_equal "$(e2e_text_at 1 1 22)" "VORBY stand-in started" "the game's first line at the top of the cleared screen"

echo "--- a primary file on the command line replaces the list; N keeps EGGS.INI"
before="$(od -c <"$GAME/EGGS.INI")"
cp "$GAME/EGGS/MAIN.EGG" "$GAME/EGGS/NEW.EGG"
e2e_start 80 25 "$GAME" "$EGGSEL EGGS/NEW.EGG"
e2e_wait_for "Use this as the new primary data file? Please press Y or N..."
e2e_expect_screen "File:     $GAME_DOS\\EGGS\\NEW.EGG"
e2e_expect_screen "Type:     Primary data file"
e2e_keys y
e2e_wait_for "P: $GAME_DOS\\EGGS\\NEW.EGG"
e2e_expect_equal "$(slot 2)" "2:" "the list after the replacement"
# The same file chosen in the browser is a duplicate of the command-line one.
e2e_keys Down Down Down Down Down Down Down Enter
e2e_wait_for "That file's in the list already"
e2e_keys x q n n
e2e_wait_for "[exit 0]"
e2e_expect_equal "$(od -c <"$GAME/EGGS.INI")" "$before" "EGGS.INI after answering N"

echo "--- a missing game is fatal"
rm "$GAME/VORBY.EXE"
e2e_start 80 25 "$GAME" "$EGGSEL"
e2e_wait_for "$GAME_DOS\\EGGS"
e2e_keys q n y
e2e_wait_for "Hit a key..."
e2e_expect_equal "$(e2e_text_at 1 1 25)" "EGG SELECTOR FATAL ERROR:" "fatal text at the top-left"
e2e_expect_screen "Couldn't launch VORBY.EXE"
e2e_keys x
e2e_wait_for "[exit 1]"
echo "session_e2e: all passed"
