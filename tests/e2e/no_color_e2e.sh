#!/usr/bin/env bash
# NO_COLOR set and not empty: the screen a terminal without colours gets, no
# colour anywhere, the highlight still seen; set but empty, it counts as unset.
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
echo "ok"
