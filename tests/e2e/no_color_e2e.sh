#!/usr/bin/env bash
# NO_COLOR set and not empty: the screen a terminal without colours gets, no
# colour anywhere, the highlight still seen; set but empty, it counts as unset.
# On every kind of terminal a removal question marks the slot in question.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

expect_equal() { [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"; }

e2e_scratch_copy "$(dirname "$0")/../../demo"
GAME="$E2E_COPY"
"$(dirname "$EGGSEL")/make_demo_eggs" "$GAME/EGGS" >/dev/null || e2e_fail "make_demo_eggs"

# The SGR codes of the whole screen that set a colour (30-37, 38, 40-47, 48, 90-97, 100-107).
colour_codes() {
  e2e_screen_colours | grep -o $'\e\[[0-9;]*m' | tr -d $'\e[m' | tr ';' '\n' |
    grep -xE '3[0-8]|4[0-8]|9[0-7]|10[0-7]' | sort -u | tr '\n' ' '
}

# run_with ENVIRONMENT: the program started with that environment, at its
# first screen, whole: the list, drawn last, shows and the program waits for a key.
run_with() {
  e2e_start 80 25 "$GAME" "env $1 $EGGSEL"
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_wait_for "P: C:"
  e2e_wait_keys_read
}

echo "--- NO_COLOR=1: no colour, the highlight in reverse"
run_with "NO_COLOR=1"
expect_equal "$(colour_codes)" "" "colour codes with NO_COLOR=1"
e2e_screen_colours | sed -n 7p | grep -qE $'\e\\[([0-9;]*;)?7[;m]' || e2e_fail "the highlighted entry is not in reverse"
mono="$(e2e_cells)"
e2e_keys q n n
e2e_wait_for "[exit 0]"

echo "--- NO_COLOR set but empty: the colours"
run_with "NO_COLOR="
expect_equal "$(e2e_background_at 40 4)" "41" "status line background with NO_COLOR empty"
expect_equal "$(e2e_background_at 4 7)" "46" "highlight with NO_COLOR empty"
[ "$(e2e_cells)" != "$mono" ] || e2e_fail "NO_COLOR empty looks like NO_COLOR=1"
e2e_keys q n n
e2e_wait_for "[exit 0]"

# Five files in the list, one per slot.
for n in 1 2 3 4 5; do cp "$GAME/EGGS/MAIN.EGG" "$GAME/EGGS/SLOT$n.EGG"; done
printf 'This is the .ini file for Vorby\r\nnotice\r\n\r\n[EGGS]\r\n' >"$GAME/EGGS.INI"
for n in 1 2 3 4 5; do printf 'EGGS\\SLOT%s.EGG\r\n' "$n" >>"$GAME/EGGS.INI"; done

# slot_look N: the look (character, colours, attributes) of slot N's label, N from 1 ("P") to 5.
slot_look() {
  local label="${SLOT_LABELS:$(($1 - 1)):1}"
  e2e_cells | awk -v row=$((18 + $1)) '$1 == row' | tr ' ' '\n' | grep -m1 "^$label/"
}
SLOT_LABELS="P2345"

for environment in "TERM=xterm" "NO_COLOR=1" "TERM=xterm NO_COLOR=1" "TERM=tmux-256color"; do
  echo "--- $environment: the removal question marks the slot in question and no other"
  e2e_start 80 25 "$GAME" "env $environment $EGGSEL"
  e2e_wait_for "5: $(e2e_dos_path "$GAME")\EGGS\SLOT5.EGG"
  e2e_wait_keys_read
  declare -a before=()
  for n in 1 2 3 4 5; do before[n]="$(slot_look "$n")"; done
  for asked in 2 5; do
    e2e_keys "$asked"
    e2e_wait_for "Sure you want to remove this file from the list? Please press Y or N..."
    e2e_wait_keys_read
    for n in 1 2 3 4 5; do
      look="$(slot_look "$n")"
      if [ "$n" = "$asked" ]; then
        expect_equal "$look" "${before[n]}" "$environment: slot $asked in question"
      else
        [ "$look" != "${before[n]}" ] || e2e_fail "$environment: slot $n looks as when no question is up ($look), slot $asked asked"
        case "${look##*/}" in *1*) e2e_fail "$environment: slot $n in bold ($look), slot $asked asked" ;; esac
      fi
    done
    e2e_keys n
    e2e_wait_gone "Sure you want"
  done
  e2e_keys q n n
  e2e_wait_for "[exit 0]"
done
echo "ok"
