#!/usr/bin/env bash
# The program on a real terminal: frames, colours, keys, window sizes, signals,
# and the terminal handed back clean.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

e2e_scratch_copy "$(dirname "$0")/../../demo"
DEMO="$E2E_COPY"
RED=41
CYAN=46

run_eggsel() { e2e_type_command "$EGGSEL $*"; }

# Answers the closing questions with N until the shell is back.
quit_eggsel() {
  e2e_keys q
  local tries=0
  while ! e2e_screen | grep -qF '[exit '; do
    if e2e_screen | grep -qF 'Please press Y or N'; then e2e_keys n; fi
    sleep 0.2
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || e2e_fail "the program did not end after q"
  done
}


expect_clean_shell() {
  # What the shell showed before is back, the status follows it; default colours, cursor shown, echo back on.
  # After the window changed size tmux may have moved the shell's rows: then only their order is checked.
  e2e_wait_gone "VORBY EGG SELECTOR"
  if [ "${1:-}" = resized ]; then
    e2e_screen | grep -A1 '^e2e\$ .*eggsel' | grep -q '^\[exit [0-9]*\]$' || e2e_fail "the command line and its status"
  else
    e2e_expect_equal "$(e2e_text_at 1 1 5)" "e2e\$ " "the shell's own first row after the program ends"
  fi
  e2e_screen | grep -q '^\[exit [0-9]*\]$' || e2e_fail "no exit status after the command line"
  local exit_row
  exit_row="$(e2e_screen | grep -n '^\[exit [0-9]*\]$' | head -n 1 | cut -d: -f1)"
  [ "${1:-}" = resized ] || e2e_expect_equal "$(e2e_background_at 1 1)" "49" "background after the program ends"
  e2e_expect_equal "$(e2e_background_at 1 "$exit_row")" "49" "background after the program ends"
  e2e_expect_equal "$(e2e_background_at 40 20)" "49" "background after the program ends"
  e2e_expect_equal "$(e2e_cursor_visible)" "1" "cursor after the program ends"
  e2e_type "echo typed-back"
  e2e_keys Enter
  e2e_wait_for "e2e$ echo typed-back"
}

echo "--- 80 x 25: layout, colours, keys"
e2e_run_in_shell "$DEMO" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_expect_equal "$(e2e_text_at 32 2 18)" "VORBY EGG SELECTOR" "title at column 32, row 2"
e2e_expect_equal "$(e2e_text_at 2 3 1)" "╔" "status box top-left corner"
e2e_expect_equal "$(e2e_text_at 79 3 1)" "╗" "status box top-right corner"
e2e_expect_equal "$(e2e_text_at 2 4 1)" "║" "status box side"
e2e_expect_equal "$(e2e_text_at 2 5 78)" "╚$(printf '═%.0s' {1..76})╝" "status box bottom"
e2e_expect_equal "$(e2e_text_at 2 17 1)$(e2e_text_at 20 17 1)" "╚╝" "file box bottom corners"
e2e_expect_equal "$(e2e_text_at 2 24 1)$(e2e_text_at 79 24 1)" "╚╝" "selection box bottom corners"
e2e_expect_equal "$(e2e_text_at 24 7 39)" "Welcome to the Vorby Egg Selector v1.2!" "help text in the info panel"
for row in 1 2 4 10 25; do
  e2e_expect_row_background "$row" 1 80 "$RED" "the layout's red"
done
# The highlight is the whole row of the file panel, its blanks included; the frames beside it stay red.
expect_file_panel() {
  local row
  for row in 7 8 9; do
    if [ "$row" = "$1" ]; then
      e2e_expect_row_background "$row" 4 18 "$CYAN" "$2: the highlighted entry"
    else
      e2e_expect_row_background "$row" 4 18 "$RED" "$2: an entry not highlighted"
    fi
    e2e_expect_row_background "$row" 1 3 "$RED" "$2: left of the file panel"
    e2e_expect_row_background "$row" 19 80 "$RED" "$2: right of the file panel"
  done
}
expect_file_panel 7 "at the start"
e2e_expect_equal "$(e2e_cursor_visible)" "0" "cursor while the layout is up"

e2e_keys Down
e2e_wait_background 4 8 "$CYAN"
expect_file_panel 8 "after Down"
e2e_keys Up
e2e_wait_background 4 7 "$CYAN"
expect_file_panel 7 "after Up"

# Ctrl-C and Ctrl-\ are plain keys: nothing acts on them and the program stays
# (Ctrl-Z suspends it: suspend_e2e.sh).
e2e_keys C-c 'C-\'
e2e_wait_keys_read
e2e_expect_screen "VORBY EGG SELECTOR"
e2e_screen | grep -qF '[exit ' && e2e_fail "Ctrl-C or Ctrl-\\ ended the program"
# Still the same program, taking keys: Down moves the highlight.
e2e_keys Down
e2e_wait_background 4 8 "$CYAN"
e2e_keys Up
e2e_wait_background 4 7 "$CYAN"

# A lone Escape ends the main loop, as q does; the closing question then comes up.
e2e_keys Escape
e2e_wait_for "Please press Y or N"
e2e_screen_colours | sed -n 4p | grep -qF $'\e[5m' || e2e_fail "the question on the status line does not blink"
quit_eggsel
expect_clean_shell

echo "--- 100 x 30: the whole window is red"
e2e_shell 100 30 "$DEMO"
run_eggsel
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
for cell in "81 1" "100 1" "90 12" "100 25" "1 26" "50 28" "100 30"; do
  e2e_expect_equal "$(e2e_background_at $cell)" "$RED" "background beyond 80 x 25 at $cell"
done
e2e_expect_equal "$(e2e_text_at 2 3 1)" "╔" "layout stays at the top-left"
quit_eggsel
expect_clean_shell

echo "--- 80 x 24: rows 1 to 24 exactly as 80 x 25 shows them"
e2e_demo_game
# screens_at ROWS: the program in a window of 80 x ROWS, the cells of rows 1 to
# 24 and the cursor at its first screen and at a removal question, one after the other.
rows_1_to_24() { e2e_cells | awk '$1 == "cursor" || ($1 + 0 >= 1 && $1 + 0 <= 24)'; }
screens_at() {
  e2e_start 80 "$1" "$E2E_GAME" "$EGGSEL"
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_wait_keys_read
  rows_1_to_24
  e2e_keys Down Down Down Down Enter  # CASTLE.EGG
  e2e_wait_for "Add this data file to the list?"
  e2e_keys y
  e2e_wait_for "2: $(e2e_dos_path "$E2E_GAME")"
  e2e_keys 2
  e2e_wait_for "Sure you want to remove this file from the list?"
  e2e_wait_keys_read
  rows_1_to_24
  e2e_keys n
  e2e_wait_gone "Sure you want"
  e2e_keys q n n
  e2e_wait_for "[exit 0]"
}
screens_at 25 >"$E2E_SCRATCH/80x25"
screens_at 24 >"$E2E_SCRATCH/80x24"
diff "$E2E_SCRATCH/80x25" "$E2E_SCRATCH/80x24" >&2 || e2e_fail "rows 1 to 24 of 80 x 24 differ from those of 80 x 25 (above)"

echo "--- 60 x 20: the notice, then the layout once the window is large enough"
e2e_shell 60 20 "$DEMO"
run_eggsel
e2e_wait_for "Please make the window at least 80 x 24"
e2e_resize 80 25
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_wait_gone "Please make the window"
e2e_expect_equal "$(e2e_text_at 2 3 1)" "╔" "frame after growing the window"
e2e_expect_equal "$(e2e_background_at 80 25)" "$RED" "background after growing the window"
e2e_resize 70 25
e2e_wait_for "Please make the window at least 80 x 24"
e2e_resize 80 25
e2e_wait_for "VORBY EGG SELECTOR"
quit_eggsel
expect_clean_shell resized

echo "--- a locale without UTF-8: frames in the terminal's line drawing set"
e2e_run_in_shell "$DEMO" "LC_ALL=C LANG=C $EGGSEL"
e2e_wait_for "VORBY EGG SELECTOR"
# capture-pane gives line-drawing cells as the VT100 letters they are sent as.
e2e_expect_equal "$(e2e_text_at 2 3 3)" "lqq" "status box top in line drawing"
e2e_expect_equal "$(e2e_text_at 2 4 1)" "x" "status box side in line drawing"
e2e_expect_equal "$(e2e_text_at 24 7 39)" "Welcome to the Vorby Egg Selector v1.2!" "help text in a C locale"
quit_eggsel
expect_clean_shell

echo "--- xterm's description inside tmux, a common setting: the frames whole"
# The description offers a repeat, which tmux performs only after a one-byte
# character: a frame's run of double lines must be written out in full.
e2e_run_in_shell "$DEMO" "TERM=xterm-256color $EGGSEL"
e2e_wait_for "VORBY EGG SELECTOR"
top="╔$(printf '═%.0s' $(seq 76))╗"
e2e_expect_equal "$(e2e_row 3)" " $top" "the status box's top frame"
e2e_expect_equal "$(e2e_row 18)" " $top" "the selection box's top frame"
quit_eggsel
expect_clean_shell

echo "--- SIGTERM: the terminal is restored and the status is 143"
e2e_run_in_shell "$DEMO" "sh -c 'echo \$\$ >$E2E_SCRATCH/eggsel.pid; exec $EGGSEL'"
e2e_wait_for "VORBY EGG SELECTOR"
kill -TERM "$(cat "$E2E_SCRATCH/eggsel.pid")" || e2e_fail "no eggsel process to end"
e2e_wait_for "[exit 143]"
expect_clean_shell

echo "--- keys from a pipe: the screen still shows on the terminal"
# The key comes once the screen shows, and the input ends once the question shows.
e2e_run_in_shell "$DEMO" "($(e2e_gate screen); printf 'q'; $(e2e_gate question)) | $EGGSEL"
e2e_wait_for "VORBY EGG SELECTOR"
e2e_open_gate screen
e2e_wait_for "Please press Y or N"
e2e_open_gate question
e2e_wait_for "Keyboard input ended"
e2e_wait_for "[exit 1]"
fatal_row="$(e2e_row_of "EGG SELECTOR FATAL ERROR:")"
[ -n "$fatal_row" ] || e2e_fail "no fatal message from column 1"
e2e_expect_equal "$(e2e_text_at 1 1 5)" "e2e\$ " "the shell's lines above the fatal message"
e2e_expect_equal "$(e2e_background_at 1 "$fatal_row")" "49" "background under the fatal message"

echo "1 passed, 0 failed"
