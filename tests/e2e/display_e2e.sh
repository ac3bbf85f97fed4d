#!/usr/bin/env bash
# The game's window on the player's X display, and nothing more of it. An X
# server of the test's own (Xvfb, with its own key file, no TCP) stands for the
# player's desktop; a window of the player's (a small X program that writes
# down every key it gets) stands for their other windows.
#   - A real session: eggsel, as an ordinary player starts it, runs a DOS game
#     (tests/dos/oracle.asm) under the real DOSBox on that display: DOSBox's
#     window shows, and the game opens every listed file.
#   - A stand-in `dosbox` first on PATH, run by eggsel in the very sandbox it
#     makes, with the display it was given: it must reach the display, and
#     fail to read the screen's image, to read the player's window, and to
#     type into it (XTEST, and events sent to the window).
#   - Displays the game cannot be given safely: one whose server lets the
#     player's programs in without any key (xhost's SI:localuser, LOCAL:, or
#     access control off), one without the SECURITY extension: the game does
#     not start, and eggsel says why.
# Skipped (status 77) without Xvfb, xauth, xhost, xwininfo, python3's Xlib,
# DOSBox, nasm or bwrap, or when not root (the player is an ordinary user).
set -u
EGGSEL="$(realpath "$1")"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/lib.sh"

for tool in Xvfb xauth xhost xwininfo dosbox nasm bwrap; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, xauth, x11-xserver-utils, x11-utils, dosbox, nasm, bubblewrap)"
    exit 77
  fi
done
PYTHON=/usr/bin/python3  # Debian's, where python3-xlib is installed (and what the sandbox has)
if ! "$PYTHON" -c 'import Xlib.ext.xtest' 2>/dev/null; then
  echo "SKIP: python3's Xlib is not installed (Debian package python3-xlib)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
  echo "SKIP: needs root, to run the player (nobody) as an ordinary user"
  exit 77
fi
PLAYER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
RUN_LIMIT=120  # seconds a run of eggsel and the game may take on a busy machine

# Every process a test started that may outlive its run, ended at exit by its
# id; the X servers by SIGTERM, so that they remove their sockets and locks.
STRAYS=()
SERVERS=()
cleanup_display() {
  local pid waited
  for pid in "${STRAYS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  for pid in "${SERVERS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${SERVERS[@]}"; do
    waited=0
    while [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] && [ "$waited" -lt 100 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    kill -KILL "$pid" 2>/dev/null
  done
  e2e_cleanup
}
trap cleanup_display EXIT

E2E_SCRATCH="$(mktemp -d /tmp/dxXXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
chmod 755 "$E2E_SCRATCH"
S="$E2E_SCRATCH"
mkdir -p "$S/bin" "$S/home" "$S/tmp" "$S/eggs" "$S/victim"
cp "$EGGSEL" "$S/bin/eggsel" && chmod 755 "$S/bin/eggsel" || e2e_fail "cannot copy the program"
EGGSEL="$S/bin/eggsel"  # the build folder may lie where the player cannot reach
e2e_assemble_oracle "$S/oracle.com"
e2e_make_dos_exe "$S/oracle.com" "$S/VORBY.EXE"
"$E2E_MAKE_EGGS" "$S/eggs" >/dev/null || e2e_fail "make_demo_eggs"
chown -R nobody:nogroup "$S/home" "$S/tmp" "$S/victim"
chmod 700 "$S/home" "$S/tmp"

# start_server NAME OPTIONS...: an X server of the test's own on a free
# display, with a key file for it; its display (":N") goes in $X_DISPLAY, the
# player's key file (in their home) in $X_AUTH. Never reset (-noreset): a
# server resets when its last client leaves, as a desktop's never does, and
# forgets then every key it made.
start_server() {
  local name="$1" key
  shift
  key="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  rm -f "$S/$name.auth" "$S/$name.displayfd"
  xauth -q -f "$S/$name.auth" add :0 . "$key" 2>/dev/null  # the server checks the key alone
  Xvfb -displayfd 3 -auth "$S/$name.auth" -nolisten tcp -noreset "$@" 3>"$S/$name.displayfd" 2>"$S/$name.log" &
  SERVERS+=("$!")
  disown "$!"
  e2e_wait_until "the X server $name" grep -q '^[0-9]' "$S/$name.displayfd"
  X_DISPLAY=":$(head -1 "$S/$name.displayfd")"
  X_AUTH="$S/home/.Xauthority-$name"
  rm -f "$X_AUTH"
  xauth -q -f "$X_AUTH" add "$X_DISPLAY" . "$key" 2>/dev/null
  chown nobody:nogroup "$X_AUTH" && chmod 600 "$X_AUTH"
}

# as_player_x COMMAND...: a program of the player's on the display, with their own (full) key.
as_player_x() { $PLAYER env HOME="$S/home" DISPLAY="$X_DISPLAY" XAUTHORITY="$X_AUTH" "$@"; }

# The player's other window: it takes the keyboard's focus and writes "KEY c
# synthetic" for each key that reaches it (synthetic: sent by a client, not
# typed) to the file $1, and its window's id to $1.id once it shows.
cat >"$S/victim.py" <<'EOF'
import sys
from Xlib import X, display
log, d = sys.argv[1], display.Display()
screen = d.screen()
window = screen.root.create_window(0, 0, 200, 100, 0, screen.root_depth, background_pixel=screen.white_pixel,
                                   event_mask=X.KeyPressMask | X.ExposureMask | X.FocusChangeMask)
window.set_wm_name("the player's window")
window.map()
with open(log, "a") as out:
    while True:
        event = d.next_event()
        if event.type == X.Expose:
            window.set_input_focus(X.RevertToParent, X.CurrentTime)
            d.sync()
            with open(log + ".id", "w") as ident:
                ident.write(hex(window.id))
        elif event.type == X.KeyPress:
            out.write("KEY %s %s\n" % (d.lookup_string(d.keycode_to_keysym(event.detail, 0)),
                                         "synthetic" if event.send_event else "typed"))
            out.flush()
EOF
# type_as_player KEY: the player types KEY (through XTEST, as a keyboard does).
type_as_player() {
  as_player_x "$PYTHON" -c 'import sys
from Xlib import X, XK, display
from Xlib.ext import xtest
d = display.Display()
code = d.keysym_to_keycode(XK.string_to_keysym(sys.argv[1]))
xtest.fake_input(d, X.KeyPress, code)
xtest.fake_input(d, X.KeyRelease, code)
d.sync()' "$1"
}

# focus_victim: the player gives their window the keyboard's focus.
focus_victim() {
  as_player_x "$PYTHON" -c 'import sys
from Xlib import X, display
d = display.Display()
d.create_resource_object("window", int(sys.argv[1], 0)).set_input_focus(X.RevertToParent, X.CurrentTime)
d.sync()' "$VICTIM"
}

# make_game NAME: a game directory of the player's: the DOS program as
# VORBY.EXE, a list of a data file inside and one outside; its path goes in
# $GAME, its DOS path in $GAME_DOS.
make_game() {
  GAME="$S/$1"
  GAME_DOS="$(e2e_dos_path "$GAME")"
  rm -rf "$GAME"
  mkdir -p "$GAME/EGGS"
  cp "$S/VORBY.EXE" "$GAME/VORBY.EXE"
  { cat "$S/eggs/MAIN.EGG"; printf 'tailmain'; } >"$GAME/EGGS/MAIN.EGG"
  { cat "$S/eggs/CAVE.EGG"; printf 'tailcave'; } >"$S/eggs/OUT.EGG"
  printf 'This is the .ini file for Vorby\r\nWritten by the player\r\n\r\n[EGGS]\r\n%s\r\n%s\r\n' \
    "$GAME_DOS\\EGGS\\MAIN.EGG" "$(e2e_dos_path "$S/eggs/OUT.EGG")" >"$GAME/EGGS.INI"
  chown -R nobody:nogroup "$GAME" "$S/eggs"
}

# start_run PATH: eggsel in $GAME as the player on the display, keys q (done),
# n (no save), y (run) from a pipe, PATH as given; in the background, its
# status in $S/status when it ends, its standard error in $S/stderr.
start_run() {
  rm -f "$S/status" "$S/stderr"
  (cd "$GAME" && printf 'qny' | $PLAYER env HOME="$S/home" TMPDIR="$S/tmp" PATH="$1" DISPLAY="$X_DISPLAY" \
    XAUTHORITY="$X_AUTH" SDL_AUDIODRIVER=dummy "$EGGSEL" >/dev/null 2>"$S/stderr"
   echo $? >"$S/status.new" && mv "$S/status.new" "$S/status") &
  RUN_PID=$!
  STRAYS+=("$RUN_PID")
}
await_run() {
  E2E_TIMEOUT="$RUN_LIMIT" e2e_wait_until "the end of eggsel" test -e "$S/status"
  wait "$RUN_PID" 2>/dev/null
  STATUS="$(cat "$S/status")"
}

# check_nothing_left: the game's key and its folder are gone with the run (the
# player's TMPDIR is where they are made, XDG_RUNTIME_DIR being unset).
check_nothing_left() {
  local left
  left="$(find "$S/tmp" -mindepth 1 2>/dev/null)"
  [ -z "$left" ] || bad "left in the temporary folder: $left"
}

# --- the table's bookkeeping: a row fails with its reasons, the others go on.
FAILED=()
ROW=""
ROW_BAD=""
row() { ROW="$1"; ROW_BAD=""; echo "--- row $1"; }
bad() { ROW_BAD+="    $*"$'\n'; echo "    FAIL: $*"; }
row_done() { if [ -n "$ROW_BAD" ]; then FAILED+=("row $ROW:"$'\n'"$ROW_BAD"); else echo "    ok"; fi; }

SANDBOX=yes
if ! e2e_sandbox_works $PLAYER; then
  echo "note: bubblewrap cannot make a sandbox here (a chroot, or user namespaces refused): the game runs without one"
  SANDBOX=no
fi
start_server desktop
echo "the player's display: $X_DISPLAY"
as_player_x "$PYTHON" "$S/victim.py" "$S/victim/keys.log" 2>"$S/victim.err" &
STRAYS+=("$!")
disown "$!"
e2e_wait_until "the player's window" test -s "$S/victim/keys.log.id"
VICTIM="$(cat "$S/victim/keys.log.id")"

# real_session ROW WHAT PATH SANDBOXED: a real game session: DOSBox's window
# shows, and the game opens every listed file; in the sandbox where SANDBOXED
# is yes, else without one (a stand-in bwrap first on PATH cannot make one).
real_session() {
  row "$1: a real game session$2: DOSBox's window shows, and the game opens every listed file"
  make_game "game$1"
  printf '?GO.TXT\r\n' >"$GAME/PROBE.INI"  # the game waits for GO.TXT, so that its window stays
  chown nobody:nogroup "$GAME/PROBE.INI"
  start_run "$3"
  E2E_TIMEOUT="$RUN_LIMIT" e2e_wait_until "DOSBox's window, or the end of eggsel" window_or_end
  if dosbox_window; then
    echo "    DOSBox's window: $(as_player_x xwininfo -root -tree | grep '"DOSBox' | sed 's/^ *//')"
  else
    bad "DOSBox's window never showed ($(tail -3 "$S/stderr" | tr '\n' '|'))"
  fi
  touch "$GAME/GO.TXT"
  await_run
  [ "$STATUS" = 0 ] || bad "eggsel ended with status $STATUS: $(tail -3 "$S/stderr" | tr '\n' '|')"
  if [ "$4" = yes ] && grep -q 'without a sandbox' "$S/stderr"; then bad "the game ran without a sandbox: $(grep 'without a sandbox' "$S/stderr")"; fi
  if [ "$4" = no ] && ! grep -q 'without a sandbox' "$S/stderr"; then bad "no line saying the game ran without a sandbox"; fi
  check_nothing_left
  local opened expected
  opened="$(tr -d '\r' <"$GAME/OPENED.TXT" 2>/dev/null)"
  expected="= $GAME_DOS\\EGGS\\MAIN.EGG tailmain
= $(e2e_dos_path "$S/eggs/OUT.EGG") tailcave
= ?GO.TXT there"
  [ "$opened" = "$expected" ] || bad "the game opened
$opened
expected
$expected"
  row_done
}
dosbox_window() { as_player_x xwininfo -root -tree 2>/dev/null | grep -q '"DOSBox'; }
window_or_end() { dosbox_window || [ -e "$S/status" ]; }
# Without a sandbox the game gets the display only in a network namespace of
# its own (where the system lets ordinary users make one) and under Landlock.
FALLBACK_DISPLAY=yes
{ e2e_landlock_works && $PLAYER unshare --user --net true 2>/dev/null; } || FALLBACK_DISPLAY=no
if [ "$SANDBOX" = no ] && [ "$FALLBACK_DISPLAY" = no ]; then
  echo "SKIP: no sandbox here, and without one no display is given (no Landlock 3, or no namespaces for ordinary users)"
  exit 77
fi
real_session 1 "" "$PATH" "$SANDBOX"
mkdir -p "$S/fake"
printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' >"$S/fake/bwrap"
chmod 755 "$S/fake/bwrap"
if [ "$FALLBACK_DISPLAY" = yes ]; then
  real_session 1b " without a sandbox" "$S/fake:$PATH" no
else
  echo "note: without a sandbox no display is given here (no Landlock 3, or no namespaces for ordinary users): row 1b is skipped"
fi

# The stand-in DOSBox: with the display it was given, it reports to REPORT.TXT
# in its directory what came of each try: CONNECT, ROOT-IMAGE, WINDOW-IMAGE,
# TYPE-XTEST, TYPE-SENDEVENT ("got"/"sent" when it worked, "refused" with why).
# It is Python itself, not a shell starting it: the sandbox may refuse new processes.
cat >"$S/bin/dosbox" <<EOF
#!$PYTHON
import sys
from Xlib import X, XK, display, error
from Xlib.ext import xtest
from Xlib.protocol import event
out = open("REPORT.TXT", "w")
def report(*words):
    print(*words, file=out, flush=True)
try:
    d = display.Display()
except Exception as failure:
    report("CONNECT refused", type(failure).__name__, failure)
    sys.exit(0)
report("CONNECT ok")
root = d.screen().root
victim = d.create_resource_object("window", int(open("VICTIM.TXT").read(), 0))
errors = []
d.set_error_handler(lambda failure, request: errors.append(failure))
def attempt(name, action):
    errors.clear()
    try:
        result = action()
        d.sync()
    except error.XError as failure:
        errors.append(failure)
    report(name, "refused %s" % type(errors[0]).__name__ if errors else result)
def image(window):
    geometry = window.get_geometry()
    return "got %d bytes" % len(window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xffffffff).data)
code = d.keysym_to_keycode(XK.string_to_keysym("x"))
def by_xtest():
    if not d.has_extension("XTEST"):
        return "refused: the display offers no XTEST"
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    return "sent"
def by_event():
    press = event.KeyPress(time=X.CurrentTime, root=root, window=victim, same_screen=1, child=X.NONE,
                           root_x=0, root_y=0, event_x=0, event_y=0, state=0, detail=code)
    victim.send_event(press, propagate=True)
    return "sent"
attempt("ROOT-IMAGE", lambda: image(root))
attempt("WINDOW-IMAGE", lambda: image(victim))
attempt("TYPE-XTEST", by_xtest)
attempt("TYPE-SENDEVENT", by_event)
report("END")
EOF
chmod 755 "$S/bin/dosbox"

# run_stand_in: one run of eggsel with the stand-in; its report goes in $REPORT.
run_stand_in() {
  make_game "$1"
  printf '%s' "$VICTIM" >"$GAME/VICTIM.TXT"
  start_run "$S/bin:$PATH"
  await_run
  REPORT="$(cat "$GAME/REPORT.TXT" 2>/dev/null)"
}

echo "--- the stand-in DOSBox tries the player's display"
focus_victim  # DOSBox's window may have taken the keyboard's focus
run_stand_in game2
echo "$REPORT" | sed 's/^/    /'
ROW_BAD=""
check_nothing_left
[ -z "$ROW_BAD" ] || FAILED+=("the stand-in's run:"$'\n'"$ROW_BAD")
[ "$STATUS" = 0 ] || echo "    (eggsel ended with status $STATUS: $(tail -3 "$S/stderr" | tr '\n' '|'))"
# tried WHAT: the stand-in reached the display and came to WHAT.
tried() {
  grep -q '^CONNECT ok' <<<"$REPORT" || { bad "the stand-in did not reach the display: $(head -1 <<<"$REPORT") $(tail -2 "$S/stderr" | tr '\n' '|')"; return 1; }
  grep -q "^$1 " <<<"$REPORT" || { bad "the stand-in never came to $1"; return 1; }
}

row "2: reading the image of the whole screen"
if tried ROOT-IMAGE && grep -q '^ROOT-IMAGE got' <<<"$REPORT"; then bad "the game read the screen: $(grep '^ROOT-IMAGE' <<<"$REPORT")"; fi
row_done

row "3: reading the image of the player's window"
if tried WINDOW-IMAGE && grep -q '^WINDOW-IMAGE got' <<<"$REPORT"; then bad "the game read the player's window: $(grep '^WINDOW-IMAGE' <<<"$REPORT")"; fi
row_done

row "4: typing into the player's window (XTEST, and a key event sent to it)"
if tried TYPE-SENDEVENT; then
  # The player then types z: once it has reached their window, whatever the
  # game typed before it has too.
  type_as_player z
  e2e_wait_until "the player's key z in their window" grep -q '^KEY z typed' "$S/victim/keys.log"
  if grep -q '^KEY x' "$S/victim/keys.log"; then
    bad "the game's keys reached the player's window: $(grep '^KEY x' "$S/victim/keys.log" | tr '\n' '|') ($(grep '^TYPE' <<<"$REPORT" | tr '\n' '|'))"
  fi
fi
row_done

# refused_row NUMBER WHAT REASON: a run with the stand-in on the display as it
# now stands: the game does not start, and eggsel's standard error says REASON.
refused_row() {
  row "$1: $2: the game does not start"
  run_stand_in "game$1"
  [ -z "$REPORT" ] || bad "the game ran: $(tr '\n' '|' <<<"$REPORT")"
  grep -qF -- "$3" "$S/stderr" || bad "standard error does not say '$3': $(tail -3 "$S/stderr" | tr '\n' '|')"
  [ "$STATUS" != 0 ] || bad "eggsel ended with status 0"
  row_done
}
as_player_x xhost +SI:localuser:nobody >/dev/null
refused_row 5 "the server lets the player's programs in without a key (xhost +SI:localuser)" "without a key"
as_player_x xhost -SI:localuser:nobody >/dev/null
as_player_x xhost +local: >/dev/null
refused_row 6 "the server lets every local program in (xhost +local:)" "without a key"
as_player_x xhost -local: >/dev/null
as_player_x xhost + >/dev/null
refused_row 7 "the server's access control is off (xhost +)" "without a key"
as_player_x xhost - >/dev/null
start_server plain -extension SECURITY
refused_row 8 "a server without the SECURITY extension" "SECURITY"

if [ "${#FAILED[@]}" -gt 0 ]; then
  echo "FAIL: ${#FAILED[@]} rows:" >&2
  printf '%s' "${FAILED[@]}" >&2
  exit 1
fi
echo "display e2e: ok"
