#!/usr/bin/env bash
# Moving in a long list on a real terminal: PgUp, PgDn, Home, End and the jump
# to a letter, as terminals send them; Ctrl-C and Alt with a key (Alt+Up and
# Alt+Esc too) do nothing; a lone Escape ends the loop; a question still takes
# only Y and N.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

expect_equal() { [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"; }

# The name on the highlighted row of the file panel, and the name on its first row.
highlighted() { e2e_highlighted; }
first_row() { e2e_text_at 4 7 15 | sed 's/ *$//'; }

# expect_panel WHAT HIGHLIGHTED FIRST_ROW: waits for the highlight, then checks the panel's scroll.
expect_panel() {
  local waited=0
  until [ "$(highlighted)" = "$2" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "$1: the highlight is on '$(highlighted)', not '$2'"
  done
  expect_equal "$(first_row)" "$3" "$1: first row of the panel"
}

e2e_scratch_copy "$(dirname "$0")/../../demo"
GAME="$E2E_COPY"
"$(dirname "$EGGSEL")/make_demo_eggs" "$GAME/EGGS" >/dev/null || e2e_fail "make_demo_eggs"
for i in $(seq -w 1 24); do : >"$GAME/EGGS/N$i.EGG"; done
# Listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG N01.EGG to N24.EGG OLD.EGG (32 entries)

e2e_start 80 25 "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
expect_panel "at start" ".." ".."

echo "--- PgDn, PgUp, Home, End as tmux sends them"
e2e_keys PageDown
expect_panel "PgDn" "N04.EGG" "ADDONS"
e2e_keys PageDown
expect_panel "PgDn again" "N14.EGG" "N05.EGG"
e2e_keys PageDown PageDown
expect_panel "PgDn stops at the last entry" "OLD.EGG" "N16.EGG"
e2e_keys PageUp
expect_panel "PgUp" "N15.EGG" "N15.EGG"
e2e_keys Home
expect_panel "Home" ".." ".."
e2e_keys PageUp
expect_panel "PgUp at the first entry" ".." ".."
e2e_keys End
expect_panel "End" "OLD.EGG" "N16.EGG"

echo "--- the same keys as other terminals send them"
for keys in "1b 4f 48:..:..:xterm Home (SS3 H)" "1b 5b 46:OLD.EGG:N16.EGG:xterm End (CSI F)" \
            "1b 5b 48:..:..:CSI H" "1b 5b 38 7e:OLD.EGG:N16.EGG:rxvt End (CSI 8 ~)" \
            "1b 5b 37 7e:..:..:rxvt Home (CSI 7 ~)" "1b 5b 34 7e:OLD.EGG:N16.EGG:linux End (CSI 4 ~)" \
            "1b 4f 46:OLD.EGG:N16.EGG:xterm End again, nothing to do" \
            "1b 5b 35 3b 35 7e:N15.EGG:N15.EGG:Ctrl-PgUp (CSI 5;5 ~)"; do
  IFS=: read -r bytes want top what <<<"$keys"
  # shellcheck disable=SC2086
  e2e_tmux send-keys -t "$E2E_SESSION" -H $bytes
  expect_panel "$what" "$want" "$top"
done

echo "--- a letter: the next entry beginning with it, either case, round from the end"
e2e_keys Home c
expect_panel "c" "CASTLE.EGG" ".."
e2e_keys C
expect_panel "C after CASTLE" "CAVE.EGG" ".."
e2e_keys o
expect_panel "o" "OLD.EGG" "N16.EGG"
e2e_keys c
expect_panel "c past the end, round to the top" "CASTLE.EGG" "CASTLE.EGG"
e2e_keys x Z
e2e_wait_keys_read
expect_panel "no name begins with x or z" "CASTLE.EGG" "CASTLE.EGG"
# The highlight still moves on from where it was.
e2e_keys Down
expect_panel "Down after x and Z" "CAVE.EGG" "CASTLE.EGG"
e2e_keys s
expect_panel "s" "SAVES" "SAVES"

echo "--- Ctrl-C does nothing"
e2e_keys C-c Down
expect_panel "Down after Ctrl-C" "BROKEN.EGG" "SAVES"

echo "--- Alt with a key (Escape and the key at once) is a key nothing acts on"
e2e_keys M-x M-c M-q M-Enter M-2 Down
expect_panel "Down after Alt+X, Alt+C, Alt+Q, Alt+Enter and Alt+2" "CASTLE.EGG" "SAVES"
e2e_expect_screen "Hit ESC or Q when you're done."

echo "--- Alt with a key that sends a sequence (Escape before it: urxvt, PuTTY), and Alt+Esc, do nothing"
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 1b 5b 41
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 1b 4f 42
e2e_tmux send-keys -t "$E2E_SESSION" -H 1b 1b
e2e_keys Down
expect_panel "Down after Alt+Up, Alt+Down and Alt+Esc" "CAVE.EGG" "SAVES"
e2e_expect_screen "Hit ESC or Q when you're done."

echo "--- a question takes only Y and N; a lone Escape ends the loop"
e2e_keys Escape
e2e_wait_for "Save this list of data files to EGGS.INI? Please press Y or N..."
e2e_keys PageDown End Home a c C-c M-y M-n
e2e_wait_keys_read
e2e_expect_screen "Save this list of data files to EGGS.INI? Please press Y or N..."
expect_panel "keys during the question" "CAVE.EGG" "SAVES"
# N answers this very question: the next one comes, the program still runs.
e2e_keys n
e2e_wait_for "Run VORBY.EXE now? Please press Y or N..."
e2e_screen | grep -qF '[exit ' && e2e_fail "a key during the save question answered it"
e2e_keys n
e2e_wait_for "[exit 0]"
echo "ok"
