#!/usr/bin/env bash
# Keys and the mouse as a player's terminal sends them, in three kinds of
# terminal: keypad transmit mode and mouse reports on while the program runs
# (where the terminal has them) and off whenever the terminal is handed back;
# the keys as tmux sends them in that mode; clicks, double clicks and the
# wheel; Ctrl-L; the file's own name in the details.
# tmux does not make up clicks, so they are written into the pane as the
# terminal would send them (SGR form: ESC [ < button ; column ; row M/m).
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

e2e_demo_game
GAME="$E2E_GAME"
cp "$GAME/EGGS/CAVE.EGG" "$GAME/EGGS/crystal hen caves.egg"
cp "$GAME/EGGS/CAVE.EGG" "$GAME/EGGS/crystal hen cavern.egg"
printf 'This is the .ini file for Vorby\r\n\r\n\r\n[EGGS]\r\nEGGS\\MAIN.EGG\r\nEGGS\\CAVE.EGG\r\nEGGS\\CRYSTA~2.EGG\r\n' >"$GAME/EGGS.INI"
INI_BEFORE="$(cat "$GAME/EGGS.INI")"
DIR="$(e2e_dos_path "$GAME")"
# Listing of EGGS: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG CRYSTA~1.EGG CRYSTA~2.EGG MAIN.EGG OLD.EGG
# (rows 7 to 16); ADDONS holds ".." and KEEP~1 (.keep). The list: MAIN.EGG, CAVE.EGG, CRYSTA~2.EGG.

# The pane's modes as tmux keeps them: keypad transmit (cursor keys and
# keypad), and mouse reports (any button, SGR form).
modes() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{keypad_cursor_flag}#{keypad_flag} #{mouse_standard_flag}#{mouse_sgr_flag}'; }
modes_are() { [ "$(modes)" = "$1" ]; }
expect_modes() { e2e_wait_until "$2: the terminal's modes '$1'" modes_are "$1"; }

highlighted() { e2e_highlighted; }
highlight_is() { [ "$(highlighted)" = "$1" ]; }
expect_highlight() { e2e_wait_until "$2: the highlight on '$1'" highlight_is "$1"; }
status_is() { e2e_wait_for "║ $1"; }

# The terminal's bytes for the mouse: press and release of the left button, the wheel.
click() { e2e_type $'\e'"[<0;$1;$2M"$'\e'"[<0;$1;$2m"; }
double_click() { e2e_type $'\e'"[<0;$1;$2M"$'\e'"[<0;$1;$2m"$'\e'"[<0;$1;$2M"$'\e'"[<0;$1;$2m"; }
wheel_down() { e2e_type $'\e'"[<65;$1;$2M"; }
wheel_up() { e2e_type $'\e'"[<64;$1;$2M"; }

for term in xterm-256color screen-256color linux; do
  echo "--- TERM=$term"
  e2e_start 80 25 "$GAME" "TERM=$term $EGGSEL"
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  case "$term" in
    linux) expect_modes "00 00" "$term: no keypad transmit mode and no mouse in its description" ;;
    *) expect_modes "11 11" "$term: keypad transmit mode and mouse reports while running" ;;
  esac
  expect_highlight ".." "$term: at the start"

  echo "- keys as tmux sends them in the terminal's mode"
  e2e_keys Down Down Down
  expect_highlight "BROKEN.EGG" "$term: Down"
  e2e_keys Up
  expect_highlight "SAVES" "$term: Up"
  e2e_keys End
  expect_highlight "OLD.EGG" "$term: End"
  e2e_keys Home
  expect_highlight ".." "$term: Home"
  e2e_keys PageDown
  expect_highlight "OLD.EGG" "$term: PgDn"
  e2e_keys PageUp
  expect_highlight ".." "$term: PgUp"
  e2e_keys Down Enter
  status_is "$DIR\\EGGS\\ADDONS"
  # The keypad's Enter: in keypad transmit mode tmux sends it as ESC O M (else as Ctrl-J).
  if [ "$term" = linux ]; then e2e_keys Enter; else e2e_keys KPEnter; fi
  status_is "$DIR\\EGGS "
  expect_highlight ".." "$term: Enter on .. went back up"
  e2e_keys Down Down Down Down Down Down Enter
  e2e_wait_for "Add this data file to the list? Please press Y or N..."
  e2e_expect_screen "File:     $DIR\\EGGS\\CRYSTA~1.EGG"
  e2e_expect_screen "Name:     crystal hen caves.egg"
  e2e_expect_equal "$(e2e_text_at 24 10 40 | sed 's/ *$//')" "" "$term: the row after the type stays blank"
  e2e_keys n
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"

  echo "- Ctrl-L draws the whole screen again"
  # (Compared as text, with the highlight and the colours of written cells:
  # tmux's capture has no colours for cells a repaint only erased.)
  before="$(e2e_screen)"
  printf '\e[0m\e[2J\e[5;5HSOMETHING ELSE WROTE HERE' >"$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
  e2e_wait_for "SOMETHING ELSE WROTE HERE"
  e2e_keys C-l
  e2e_wait_gone "SOMETHING ELSE WROTE HERE"
  e2e_wait_for "VORBY EGG SELECTOR"
  e2e_expect_equal "$(e2e_screen)" "$before" "$term: the screen after Ctrl-L"
  expect_highlight "CRYSTA~1.EGG" "$term: the highlight after Ctrl-L"
  e2e_expect_equal "$(e2e_background_at 32 2)$(e2e_background_at 4 4)$(e2e_background_at 24 7)" "414141" "$term: red after Ctrl-L"

  if [ "$term" = linux ]; then
    echo "- no mouse asked for: a report that comes all the same does nothing"
    click 5 12
    wheel_down 40 12
    e2e_keys Down
    expect_highlight "CRYSTA~2.EGG" "$term: Down after the click and the wheel"
    e2e_expect_screen "Welcome to the Vorby Egg Selector v1.2!"
    e2e_quit_answering_no
    continue
  fi

  echo "- the mouse"
  click 5 12
  expect_highlight "CAVE.EGG" "$term: a click on an entry"
  wheel_down 60 20
  expect_highlight "MAIN.EGG" "$term: the wheel down, three entries"
  wheel_up 30 4
  expect_highlight "CAVE.EGG" "$term: the wheel up, three entries"
  click 18 16
  expect_highlight "OLD.EGG" "$term: a click on the last cell of the panel"
  double_click 6 8
  status_is "$DIR\\EGGS\\ADDONS"
  expect_highlight ".." "$term: a double click entered ADDONS"
  e2e_keys Down
  click 5 10
  e2e_keys Up
  expect_highlight ".." "$term: a click below the last entry does nothing"
  double_click 6 7
  status_is "$DIR\\EGGS "
  double_click 6 11
  e2e_wait_for "Add this data file to the list? Please press Y or N..."
  e2e_expect_screen "File:     $DIR\\EGGS\\CASTLE.EGG"
  echo "- a click is no answer"
  # Taken for one, the key after it would reach the main loop: "c" would move the highlight.
  click 6 11
  click 40 21
  e2e_keys c
  e2e_expect_screen "Add this data file to the list? Please press Y or N..."
  e2e_keys n Up
  expect_highlight "BROKEN.EGG" "$term: the clicks and c during the question did nothing"
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_keys Enter
  e2e_wait_for "! Hit a key..."
  click 40 12
  e2e_keys c Up
  expect_highlight "SAVES" "$term: a click does not acknowledge a message, c does"
  echo "- a click on a slot is its key"
  click 20 19
  click 20 22
  click 40 21
  e2e_wait_for "Sure you want to remove this file from the list? Please press Y or N..."
  e2e_expect_screen "File:     $DIR\\EGGS\\CRYSTA~2.EGG"
  e2e_expect_screen "Name:     crystal hen cavern.egg"
  e2e_keys n
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  click 77 20
  e2e_wait_for "Sure you want to remove this file from the list? Please press Y or N..."
  e2e_expect_screen "File:     $DIR\\EGGS\\CAVE.EGG"
  e2e_keys n
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_quit_answering_no
  expect_modes "00 00" "$term: after the end"
  e2e_expect_equal "$(cat "$GAME/EGGS.INI")" "$INI_BEFORE" "$term: the list file"
done

echo "--- keys the terminal's description names, beyond the usual sequences"
# A made-up terminal: xterm's description with End sent as no usual terminal
# sends it, and F1 as the keypad's 3 (which would offer slot 3 for removal).
mkdir -p "$E2E_SCRATCH/terminfo"
printf 'eggsel-test|xterm with keys of its own,\n\tkend=\\E[9~, kf1=\\EOs, use=xterm-256color,\n' >"$E2E_SCRATCH/eggsel-test.src"
tic -x -o "$E2E_SCRATCH/terminfo" "$E2E_SCRATCH/eggsel-test.src" || e2e_fail "tic"
e2e_start 80 25 "$GAME" "TERMINFO=$E2E_SCRATCH/terminfo TERM=eggsel-test $EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 5b 39 7e
expect_highlight "OLD.EGG" "End as the description names it"
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 4f 73 71
e2e_wait_for "$E2E_QUESTION_SAVE"
e2e_expect_equal "$(highlighted)" "OLD.EGG" "F1 as the description names it (not the keypad's 3) does nothing; q after it ends the loop"
e2e_keys n n
e2e_wait_for "[exit 0]"

echo "--- the modes are off whenever the terminal is handed back (TERM=xterm-256color)"
echo "- suspended, and back with fg"
e2e_shell 80 25 "$GAME"
e2e_type_command "TERM=xterm-256color $EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
expect_modes "11 11" "running in a shell"
e2e_keys C-z
e2e_wait_for "Stopped"
expect_modes "00 00" "stopped"
e2e_type "fg"
e2e_keys Enter
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
expect_modes "11 11" "after fg"
click 5 12
expect_highlight "CAVE.EGG" "a click after fg"

echo "- ended by a signal"
pane_tty="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
pkill -TERM -x -t "${pane_tty#/dev/}" eggsel || e2e_fail "no eggsel on the pane's terminal"
e2e_wait_for "Terminated"  # the shell says so (its echo of the status ran at the stop)
expect_modes "00 00" "after SIGTERM"

echo "- the fatal path, while its message waits for a key"
printf '[EGGS]\n%0300d\n' 0 >"$GAME/EGGS.INI"
e2e_start 80 25 "$GAME" "TERM=xterm-256color $EGGSEL"
e2e_wait_for "Line too long in INI file"
expect_modes "00 00" "on the fatal path"
e2e_keys x
e2e_wait_for "[exit 1]"
printf '%s' "$INI_BEFORE" >"$GAME/EGGS.INI"

echo "- the game started in the program's place"
cp "$GAME/VORBY.EXE" "$E2E_SCRATCH/VORBY.DOS"
printf '#!/bin/sh\necho THE GAME RUNS\nexec sleep 60\n' >"$GAME/VORBY.EXE"
chmod +x "$GAME/VORBY.EXE"
e2e_start 80 25 "$GAME" "TERM=xterm-256color $EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
expect_modes "11 11" "before the game"
e2e_quit n y
e2e_wait_for "THE GAME RUNS"
expect_modes "00 00" "while the game runs"
e2e_stop
cp "$E2E_SCRATCH/VORBY.DOS" "$GAME/VORBY.EXE"
echo "ok"
