#!/usr/bin/env bash
# Signals from outside and terminals of every kind: the player sees the exact
# screen or one line saying why not, and the terminal always comes back.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

e2e_demo_game
DEMO="$E2E_GAME"
PIDFILE="$E2E_SCRATCH/eggsel.pid"

list_file() { cksum "$DEMO/EGGS.INI"; }

# Started from an interactive shell in the pane, with its process id kept (exec
# keeps it), by a parent that tells an exit status from an end by a signal:
# "[exit N]" or "[signal N]".
WAIT_PY='import subprocess, sys; r = subprocess.run(sys.argv[1:]).returncode; print("[signal %d]" % -r if r < 0 else "[exit %d]" % r)'
start_eggsel() {
  e2e_shell 80 25 "$DEMO"
  e2e_type "${1:-}python3 -c '$WAIT_PY' sh -c 'echo \$\$ >$PIDFILE; exec $EGGSEL'"
  e2e_keys Enter
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
}

# The shell's lines are back, in default colours, the cursor shown, and the
# terminal cooked again: typed text echoes and runs.
expect_terminal_back() {
  e2e_wait_gone "VORBY EGG SELECTOR"
  # A terminal without an alternate screen (vt100) is cleared instead.
  [ "${1:-}" = cleared ] || e2e_expect_equal "$(e2e_text_at 1 1 5)" "e2e\$ " "the shell's own first row"
  e2e_expect_equal "$(e2e_background_at 40 20)" "49" "background"
  e2e_expect_equal "$(e2e_cursor_visible)" "1" "cursor"
  e2e_type "stty -a | grep -o ' -*icanon\\| -*echo ' | tr -d ' \\n'; echo"
  e2e_keys Enter
  e2e_wait_for "icanonecho"
}

echo "--- every signal that ends the program: at the main screen and at a question"
for case in "TERM 15 main" "HUP 1 main" "INT 2 question" "QUIT 3 main" "TERM 15 question" \
            "PIPE 13 main" "USR1 10 question" "ALRM 14 main"; do
  read -r signal number where <<<"$case"
  before="$(list_file)"
  start_eggsel
  if [ "$where" = question ]; then
    e2e_keys q
    e2e_wait_for "$E2E_QUESTION_SAVE"
  fi
  kill -"$signal" "$(cat "$PIDFILE")" || e2e_fail "no program to send SIG$signal to"
  e2e_wait_for "[signal $number]"
  expect_terminal_back
  e2e_expect_equal "$(list_file)" "$before" "the list file after SIG$signal"
done

echo "--- a shell sees the program killed by the signal: a loop ends at SIGINT, SIGTERM is told"
e2e_shell 80 25 "$DEMO"
e2e_type "while :; do echo run >>$E2E_SCRATCH/runs; sh -c 'echo \$\$ >$PIDFILE; exec $EGGSEL'; done"
e2e_keys Enter
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
kill -INT "$(cat "$PIDFILE")" || e2e_fail "no program to send SIGINT to"
e2e_wait_gone "VORBY EGG SELECTOR"
# The loop is over: what is typed now goes to the shell, not to a program started again.
e2e_type "echo \"[after \$?]\""
e2e_keys Enter
e2e_wait_for "[after 130]"
e2e_expect_equal "$(wc -l <"$E2E_SCRATCH/runs")" "1" "times the loop ran the program"
e2e_type "sh -c 'echo \$\$ >$PIDFILE; exec $EGGSEL'"
e2e_keys Enter
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
kill -TERM "$(cat "$PIDFILE")" || e2e_fail "no program to send SIGTERM to"
e2e_wait_for "Terminated"
expect_terminal_back

echo "--- SIGTSTP then SIGCONT, SIGSTOP then SIGCONT: the terminal back while stopped, the same screen after"
# STOP+CONT: continued from outside while the shell holds the terminal, the
# program stops again (a job the shell believed running would get the terminal
# from fg without a signal, and could not know to draw), and fg brings it back.
for stop in TSTP STOP STOP+CONT; do
  # The program alone on the command line, so that the shell waits for it again after fg.
  e2e_shell 80 25 "$DEMO"
  e2e_type "sh -c 'echo \$\$ >$PIDFILE; exec $EGGSEL'"
  e2e_keys Enter
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_keys Down
  e2e_wait_background 4 8 46
  before="$(e2e_cells)"
  kill -"${stop%+CONT}" "$(cat "$PIDFILE")" || e2e_fail "no program to send SIG$stop to"
  e2e_wait_for "Stopped"
  if [ "$stop" = TSTP ]; then expect_terminal_back; fi
  if [ "$stop" = STOP+CONT ]; then
    # The shell keeps the terminal, so the program stops again at once, for fg to continue it.
    kill -CONT "$(cat "$PIDFILE")"
    waited=0
    until [ "$(ps -o stat= -p "$(cat "$PIDFILE")" | cut -c1)" = T ]; do
      sleep 0.1
      waited=$((waited + 1))
      [ "$waited" -lt 50 ] || e2e_fail "continued while the shell holds the terminal, the program did not stop again"
    done
  fi
  e2e_type_command "fg"
  e2e_wait_for "VORBY EGG SELECTOR"
  e2e_wait_background 4 8 46
  # The very screen of before, once drawn again; with a limit, what differs is shown.
  waited=0
  until [ "$(e2e_cells)" = "$before" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "the screen after SIG$stop and SIGCONT differs:
$(diff <(echo "$before") <(e2e_cells) | head -n 20)"
  done
  # Raw mode again: Ctrl-C is a plain key, Up moves the highlight back.
  e2e_keys C-c Up
  e2e_wait_background 4 7 46
  e2e_keys q n n
  e2e_wait_for "[exit 0]"
  expect_terminal_back
done

echo "--- terminals that cannot show the screen: one line on standard error, status 1, nothing touched"
for term in "unset" "TERM=" "TERM=dumb" "TERM=no-such-terminal-type"; do
  before="$(list_file)"
  e2e_shell 80 25 "$DEMO"
  if [ "$term" = unset ]; then prefix="env -u TERM "; shown="TERM=)"; else prefix="env $term "; shown="$term)"; fi
  e2e_type_command "${prefix}$EGGSEL 2>$E2E_SCRATCH/stderr"
  e2e_wait_for "[exit 1]"
  e2e_type "q y y"
  lines="$(wc -l <"$E2E_SCRATCH/stderr")"
  e2e_expect_equal "$lines" "1" "lines on standard error ($term)"
  grep -qF "eggsel: cannot show the screen: " "$E2E_SCRATCH/stderr" || e2e_fail "no reason given ($term)"
  grep -qF "$shown" "$E2E_SCRATCH/stderr" || e2e_fail "the TERM value is not named ($term): $(cat "$E2E_SCRATCH/stderr")"
  e2e_expect_equal "$(list_file)" "$before" "the list file ($term)"
done

echo "--- started under setsid: drawn on standard input's terminal"
e2e_run_in_shell "$DEMO" "setsid -w $EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_keys Down
e2e_wait_background 4 8 46
e2e_keys q n n
e2e_wait_for "[exit 0]"

echo "--- standard input closed: no keys to read, the terminal left as it was"
# The terminal opened for the screen must not take standard input's place.
e2e_run_in_shell "$DEMO" "$EGGSEL <&-"
e2e_wait_for "[exit 1]"
e2e_expect_screen "Keyboard input ended"
expect_terminal_back

REVERSE=$'\e\\[([0-9]*;)*7(;[0-9]*)*m'
echo "--- monochrome (vt100) and eight colours (screen): the highlight shows"
for term in vt100 screen; do
  start_eggsel "TERM=$term "
  e2e_keys Down
  if [ "$term" = vt100 ]; then
    e2e_wait_until "the highlight in reverse on row 8" eval 'e2e_screen_colours | sed -n 8p | grep -qE "$REVERSE"'
  else
    e2e_wait_background 4 8 46
  fi
  row7="$(e2e_screen_colours | sed -n 7p)"
  row8="$(e2e_screen_colours | sed -n 8p)"
  if [ "$term" = vt100 ]; then
    # The red screen is the normal background, the highlight reverse.
    printf '%s' "$row8" | grep -qE "$REVERSE" || e2e_fail "the highlight is not reverse on vt100: $(printf '%q' "$row8")"
    printf '%s' "$row7" | grep -qE "$REVERSE" && e2e_fail "an entry not highlighted is reverse on vt100"
    e2e_screen_colours | sed -n 2p | grep -qE "$REVERSE" && e2e_fail "the title row is reverse on vt100"
  else
    e2e_expect_equal "$(e2e_background_at 4 8)" "46" "highlight on $term"
    e2e_expect_equal "$(e2e_background_at 4 7)" "41" "red screen on $term"
  fi
  # A removal question: the other rows fainter than the one in question, still readable.
  e2e_keys Up Down Down Down Down Enter  # CASTLE.EGG
  e2e_wait_for "Add this data file to the list?"
  e2e_keys y
  e2e_keys 2
  e2e_wait_for "Sure you want to remove this file from the list?"
  rowp="$(e2e_screen_colours | sed -n 19p)"
  row2="$(e2e_screen_colours | sed -n 20p)"
  [ "$rowp" != "$row2" ] || e2e_fail "the removal rows look like the others on $term"
  if [ "$term" = screen ]; then
    e2e_expect_equal "$(e2e_colours_at 4 19)" "37 41" "light red on red shown as light grey on red on $term"
  fi
  e2e_keys n q n n
  e2e_wait_for "[exit 0]"
  if [ "$term" = vt100 ]; then expect_terminal_back cleared; else expect_terminal_back; fi
done

echo "--- keys typed while the window is too small do not act"
before="$(list_file)"
e2e_shell 60 20 "$DEMO"
e2e_type_command "LINES=25 COLUMNS=80 $EGGSEL"
e2e_wait_for "Please make the window at least 80 x 24 (now 60 x 20)"
e2e_keys Down Down Down Down Enter y n y y 2 C-l
# Read while the window is too small, every one of them, before it grows.
e2e_wait_keys_read
e2e_resize 80 25
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_expect_equal "$(e2e_background_at 4 7)" "46" "the highlight where it was"
e2e_screen | grep -qF '[exit ' && e2e_fail "the program ended on keys typed blind"
e2e_expect_equal "$(list_file)" "$before" "the list file after keys typed blind"
e2e_keys q n n
e2e_wait_for "[exit 0]"

echo "--- from the notice of a window too small, Q, Esc and Ctrl-C leave: status 1, nothing saved"
for key in q Q Escape C-c; do
  before="$(list_file)"
  e2e_shell 100 20 "$DEMO"
  e2e_type_command "$EGGSEL"
  e2e_wait_for "Please make the window at least 80 x 24 (now 100 x 20), or press Q to leave"
  e2e_keys Down "$key"
  e2e_wait_for "[exit 1]"
  expect_terminal_back
  e2e_expect_equal "$(list_file)" "$before" "the list file after $key at the notice"
done

echo "1 passed, 0 failed"
