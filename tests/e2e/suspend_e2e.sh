#!/usr/bin/env bash
# Ctrl-Z wherever the program waits for a key (the main screen, a message, a
# question): the shell's terminal back while it is stopped, and on fg the same
# screen, still waiting for the same key.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

expect_equal() { [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"; }
CYAN=46

e2e_scratch_copy "$(dirname "$0")/../../demo"
GAME="$E2E_COPY"
"$(dirname "$EGGSEL")/make_demo_eggs" "$GAME/EGGS" >/dev/null || e2e_fail "make_demo_eggs"
# Listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG OLD.EGG

# The look of the screen: every cell with its colours. While a message or a
# question blinks on the status line, the blanks after it are compared by their
# text alone: tmux reports a blank that was erased, not written, in the colours
# of the text before it, so its colour depends on how the row was drawn.
look() {
  if [ "$1" = cells ]; then
    e2e_cells
  else
    e2e_screen
    e2e_cells | sed -n '1,3p;5,$p'
    e2e_screen_colours | sed -n 4p | grep -c $'\e\[[0-9;]*5[;m]'
  fi
}

# suspend_and_resume WHAT cells|text: Ctrl-Z, the shell's own terminal (cooked:
# what is typed echoes and runs), then fg and the very screen of before.
suspend_and_resume() {
  local before after waited=0
  # The screen as the keys so far left it, all of them read.
  e2e_wait_keys_read
  before="$(look "$2")"
  e2e_keys C-z
  e2e_wait_for "Stopped"
  e2e_wait_gone "VORBY EGG SELECTOR"
  expect_equal "$(e2e_text_at 1 1 5)" "e2e\$ " "$1: the shell's own first row while stopped"
  expect_equal "$(e2e_cursor_visible)" "1" "$1: cursor while stopped"
  e2e_type "stty -a | grep -o ' -*icanon\\| -*echo ' | tr -d ' \\n'; echo"
  e2e_keys Enter
  e2e_wait_for "icanonecho"
  e2e_type "fg"
  e2e_keys Enter
  e2e_wait_for "VORBY EGG SELECTOR"
  # The very screen of before, once drawn again; with a limit, what differs is shown.
  until after="$(look "$2")"; [ "$before" = "$after" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "$1: the screen after fg differs:
$(diff <(echo "$before") <(echo "$after") | head -n 20)"
  done
}

e2e_shell 80 25 "$GAME"
e2e_type "$EGGSEL"
e2e_keys Enter
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"

echo "--- at the main screen"
e2e_keys Down
e2e_wait_background 4 8 "$CYAN"
suspend_and_resume "main screen" cells
e2e_keys Down
e2e_wait_background 4 9 "$CYAN"

echo "--- during a message: it still waits for its key"
e2e_keys Down Enter  # BROKEN.EGG
e2e_wait_for "! Hit a key..."
suspend_and_resume "message" text
e2e_expect_screen "! Hit a key..."
e2e_keys x
e2e_wait_gone "! Hit a key..."

echo "--- during a question: it still takes only Y or N"
e2e_keys q
e2e_wait_for "Save this list of data files to EGGS.INI? Please press Y or N..."
suspend_and_resume "question" text
# Escape is read alone before Down (a key typed just after a lone Escape would
# arrive with it as Alt and that key).
e2e_keys Enter x Escape
e2e_wait_keys_read
e2e_keys Down
e2e_wait_keys_read
e2e_expect_screen "Save this list of data files to EGGS.INI? Please press Y or N..."
# N answers this very question: the next one comes.
e2e_keys n
e2e_wait_for "Run VORBY.EXE now? Please press Y or N..."
e2e_keys n
e2e_wait_gone "VORBY EGG SELECTOR"
e2e_type "echo \"[exit \$?]\""
e2e_keys Enter
e2e_wait_for "[exit 0]"

# stopped_resized_to COLUMNS ROWS: Ctrl-Z, the window resized while the program
# is stopped (no resize reaches it then), and fg.
stopped_resized_to() {
  e2e_wait_keys_read
  e2e_keys C-z
  e2e_wait_for "Stopped"
  e2e_resize "$1" "$2"
  e2e_type "fg"
  e2e_keys Enter
}

echo "--- the window resized while stopped: measured again on fg"
e2e_shell 80 25 "$GAME"
e2e_type "$EGGSEL"
e2e_keys Enter
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
stopped_resized_to 60 20
e2e_wait_for "Please make the window at least 80 x 24 (now 60 x 20)"
stopped_resized_to 70 22
e2e_wait_for "Please make the window at least 80 x 24 (now 70 x 22)"
stopped_resized_to 80 24
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_wait_gone "Please make the window"
e2e_keys q n n
e2e_wait_gone "VORBY EGG SELECTOR"
e2e_type "echo \"[exit \$?]\""
e2e_keys Enter
e2e_wait_for "[exit 0]"
echo "ok"
