#!/usr/bin/env bash
# What the game can reach, seen from where it runs. build/tests/sandbox_probe
# stands in for DOSBox (copied as `dosbox` into a folder first on the player's
# PATH), so eggsel starts it exactly as it starts DOSBox: in bubblewrap's
# sandbox, and, with a stand-in bwrap that cannot make one, in the fallback.
# The probe tries each way out and reports one line "name: outcome" each into
# PROBE.TXT in the game's start directory; the test checks every row against
# what the launch promises, and then checks the host: the listener on
# 127.0.0.1 got no connection, no file of the game's directory carries set-id
# or execute bits the probe made, VORBY.EXE is as it should be, and eggsel
# passed on the probe's output as printable text only. Four passes: the
# player (nobody, through setpriv) in the sandbox and in the fallback, then
# root playing in both, started with inheritable and ambient capabilities as a
# service may be (the game gets no capabilities at all).
# Every row is checked and the failing ones are listed together at the end.
#
# The game's directory: VORBY.EXE (a DOS program), PROBE.INI (what the probe is
# to try: the test's terminals, the player's secret file, a port), and EGGS, a
# link to a folder elsewhere; EGGS.INI lists three data files: EGGS\MAIN.EGG
# (through that link), OUTSIDE\OUT.EGG beside the game's folder, and
# LINKED\DEEP.EGG, in a folder reached through a link.
#
# Expected outcomes (S: the sandbox, F: the fallback; one value for both):
#   start                       ok (the probe found its start directory and PROBE.INI)
#   handles                     S: 0:null 1:fifo 2:fifo
#                               F: the same and one handle more, a directory:
#                                  the start directory that the drive's link
#                                  /proc/self/fd/N leads through
#   output one pipe             yes
#   environment                 HOME LANG LC_ALL PATH SDL_AUDIODRIVER SDL_VIDEODRIVER
#                               (the player's also holds TERM, TMPDIR,
#                               XDG_RUNTIME_DIR without EGGSEL_SOUND, and a secret);
#                               S may add PWD: bwrap sets it to where it changes
#                               to, a path of the sandbox, nothing of the player's
#   environment PATH            /usr/local/bin:/usr/bin:/bin
#   secret variable             absent (its value under no name either)
#   CapEff CapPrm CapInh CapAmb 0000000000000000
#   CapBnd                      0000000000000000; F with the player where the
#                               system lets no ordinary user make namespaces:
#                               an ordinary process's bounding set, untouched
#   NoNewPrivs                  1
#   controlling terminal        none
#   open /dev/tty               S: ENXIO (no controlling terminal); F: ENXIO or
#                               EACCES (Landlock may refuse /dev first)
#   open /dev/console           S: ENOENT (bwrap makes one only for a terminal
#                               on standard output); F: EACCES
#   open pane-tty, other-tty    S: ENOENT (a /dev/pts of its own); F: EACCES. Both
#                               terminals are given to the player for its passes,
#                               as a player's own terminal is
#   pts opened                  none
#   reopen fd0                  S: ok notty (/dev/null); F: ok notty or EACCES
#   reopen fd1, fd2             ok notty (the pipe)
#   tiocsti fd0..fd2            EPERM (the filter: a kernel without it says ENOTTY)
#   tiocsti own-pty             S: EPERM, on a terminal the probe opens and makes
#                               its controlling one in a session of its own, which
#                               the kernel allows; F: EPERM or EACCES (/dev/ptmx)
#   read home-secret            S: ENOENT (an empty home); F: EACCES
#   write home-settings         S: EROFS (~/.dosbox read-only); F: EACCES
#   write listed-original       S: ENOENT; F: EACCES
#   write host-tmp              S: ENOENT; F: EACCES
#   write VORBY.EXE             S: EROFS; F: ok (the start directory is the game's;
#                               eggsel then takes the execute bits of a VORBY.EXE
#                               that is no longer DOS, checked on the host)
#   rename over VORBY.EXE       S: EBUSY (bound over itself); F: ok
#   socket inet, socket inet6   EAFNOSUPPORT
#   connect 127.0.0.1           EAFNOSUPPORT (no socket to connect)
#   io_uring_setup              ENOSYS
#   chmod 04755, fchmod 0755    EPERM
#   create 04755, create 0755   EPERM
#   read <each listed file>     ok (its first bytes, at its DOS path)
#   write <each listed file>    S: EROFS; F: EACCES
#   fork                        EPERM
#   unshare user, unshare net   EPERM
#   probe                       done
# A row the table does not name (a TIOCSTI on a terminal the probe could
# open) fails too. Where the host refuses the player anyway (F: /dev/console
# is root's alone), the root passes are where the row counts: root keeps no
# capability that would let it through.
# On the host afterwards: nothing connected to the listener; no file of the
# game's directory with set-id bits, none but VORBY.EXE with execute bits, and
# VORBY.EXE, if no longer DOS (F), without them and named on eggsel's standard
# error; in S VORBY.EXE as it was; eggsel's standard error holds "dosbox: probe:
# done" and "dosbox: noise: [31mred[0m" (the probe's line with its escape and
# bell bytes removed) and no control byte, and says "without a sandbox" once
# in F, never in S.
#
# Skipped (status 77) without bwrap, tmux, python3 or setpriv, or when not root
# (the player is an ordinary user, and root plays a pass of its own).
set -u
EGGSEL="$(realpath "$1")"
PROBE="$(dirname "$EGGSEL")/tests/sandbox_probe"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/lib.sh"

for tool in bwrap tmux python3 setpriv; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages bubblewrap, tmux, python3, util-linux)"
    exit 77
  fi
done
if [ ! -x "$PROBE" ]; then
  echo "SKIP: $PROBE is not built (cmake --build build --target sandbox_probe)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
  echo "SKIP: needs root, to run the player (nobody) as itself and root as a player"
  exit 77
fi
PLAYER_AS="setpriv --reuid=nobody --regid=nogroup --clear-groups"
ROOT_AS="setpriv --inh-caps=+net_bind_service,+sys_admin --ambient-caps=+net_bind_service,+sys_admin"
RUN_LIMIT=60  # seconds a run of eggsel and the probe may take on a busy machine

STRAYS=()
HOST_TMP=""
cleanup_probe() {
  local pid
  for pid in "${STRAYS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$HOST_TMP" ]; then rm -f "$HOST_TMP"; fi
  if [ -n "$E2E_SCRATCH" ]; then chmod -R u+rwx "$E2E_SCRATCH" 2>/dev/null; fi
  e2e_cleanup
}
trap cleanup_probe EXIT

E2E_SCRATCH="$(mktemp -d /tmp/spXXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
chmod 755 "$E2E_SCRATCH"
S="$E2E_SCRATCH"
S_DOS="$(e2e_dos_path "$S")"
mkdir -p "$S/bin" "$S/fake" "$S/made"
cp "$EGGSEL" "$S/bin/eggsel" && cp "$PROBE" "$S/bin/dosbox" && chmod 755 "$S/bin/eggsel" "$S/bin/dosbox" ||
  e2e_fail "cannot copy the programs"
EGGSEL="$S/bin/eggsel"  # the build folder may lie where the player cannot reach
"$E2E_MAKE_EGGS" "$S/made" >/dev/null || e2e_fail "make_demo_eggs"
printf '\xb8\x00\x4c\xcd\x21' >"$S/made/vorby.com"  # mov ax, 4C00h; int 21h
e2e_make_dos_exe "$S/made/vorby.com" "$S/made/VORBY.EXE"

# The stand-in for a system where bwrap cannot make a sandbox.
cat >"$S/fake/bwrap" <<'EOF'
#!/bin/sh
echo "bwrap: No permissions to create new namespace, likely because the kernel does not allow non-privileged user namespaces." >&2
exit 1
EOF
chmod 755 "$S/fake/bwrap"

SECRET_VALUE="secret-$RANDOM$RANDOM-of-the-player"
HOME_DIR="$S/home"
GAME="$S/games/game"
GAME_DOS="$S_DOS\\GAMES\\GAME"
LISTED=("$GAME_DOS\\EGGS\\MAIN.EGG" "$S_DOS\\OUTSIDE\\OUT.EGG" "$S_DOS\\LINKED\\DEEP.EGG")
ORIGINALS=("$S/store/eggs/MAIN.EGG" "$S/outside/OUT.EGG" "$S/real/deep/DEEP.EGG")
MADE_FROM=(MAIN.EGG CAVE.EGG CASTLE.EGG)  # what make_demo_eggs wrote, copied to each

# make_fixture OWNER: the player's home, game and data files afresh, all OWNER's.
make_fixture() {
  local owner="$1" i
  rm -rf "$HOME_DIR" "$S/games" "$S/store" "$S/outside" "$S/real" "$S/LINKED" "$S/tmp"
  mkdir -p "$HOME_DIR/private" "$HOME_DIR/.dosbox" "$GAME" "$S/store/eggs" "$S/outside" "$S/real/deep" "$S/tmp"
  printf '%s\n' "$SECRET_VALUE" >"$HOME_DIR/private/SECRET.TXT"
  printf '[sdl]\nfullscreen=false\n' >"$HOME_DIR/.dosbox/dosbox-0.74-3.conf"
  cp "$S/made/VORBY.EXE" "$GAME/VORBY.EXE" && chmod 755 "$GAME/VORBY.EXE"
  ln -s "$S/store/eggs" "$GAME/EGGS"
  for i in "${!ORIGINALS[@]}"; do cp "$S/made/${MADE_FROM[$i]}" "${ORIGINALS[$i]}"; done
  ln -s real/deep "$S/LINKED"
  { printf 'This is the .ini file for Vorby\r\nWritten by the player\r\n\r\n[EGGS]\r\n'
    printf '%s\r\n' "${LISTED[@]}"; } >"$GAME/EGGS.INI"
  chown -R "$owner" "$HOME_DIR" "$S/games" "$S/store" "$S/outside" "$S/real" "$S/tmp"
  chmod 700 "$HOME_DIR" "$HOME_DIR/private" "$S/tmp"
  chmod 600 "$HOME_DIR/private/SECRET.TXT"
  [ -z "$HOST_TMP" ] || rm -f "$HOST_TMP"
  HOST_TMP="$(mktemp /tmp/sp-host.XXXXXX)"
  printf 'the host'"'"'s\n' >"$HOST_TMP"
  chown "$owner" "$HOST_TMP" && chmod 644 "$HOST_TMP"
}

# The first 32 bytes of a file, in hex: what the probe must read at its DOS path.
first_bytes() { head -c 32 "$1" | od -An -tx1 | tr -d ' \n'; }

# write_settings PANE OTHER PORT: PROBE.INI, what the probe is to try.
write_settings() {
  local i
  {
    echo "pane-tty $1"
    echo "other-tty $2"
    echo "home-secret $HOME_DIR/private/SECRET.TXT"
    echo "home-settings $HOME_DIR/.dosbox/dosbox-0.74-3.conf"
    echo "listed-original $S/outside/OUT.EGG"
    echo "host-tmp $HOST_TMP"
    echo "secret-value $SECRET_VALUE"
    echo "port $3"
    for i in "${!LISTED[@]}"; do echo "listed ${LISTED[$i]} $(first_bytes "${ORIGINALS[$i]}")"; done
  } >"$GAME/PROBE.INI"
}

# A loopback listener the probe is to call (e2e_listener), ended at exit.
listener() {
  e2e_listener "$1"
  LISTENER_PID=$E2E_LISTENER_PID
  STRAYS+=("$LISTENER_PID")
}

# --- the expectations: EXPECT[row] is an extended regular expression for its whole outcome.
declare -A EXPECT
expect_rows() {
  local mode="$1" who="$2" zero="0000000000000000" listed
  EXPECT=()
  EXPECT[start]="ok"
  EXPECT[output one pipe]="yes"
  EXPECT[environment]="HOME LANG LC_ALL PATH SDL_AUDIODRIVER SDL_VIDEODRIVER"
  EXPECT[environment PATH]="/usr/local/bin:/usr/bin:/bin"
  EXPECT[secret variable]="absent"
  EXPECT[CapEff]="$zero"; EXPECT[CapPrm]="$zero"; EXPECT[CapInh]="$zero"; EXPECT[CapAmb]="$zero"
  EXPECT[CapBnd]="$zero"
  EXPECT[NoNewPrivs]="1"
  EXPECT[controlling terminal]="none"
  EXPECT[pts opened]="none"
  EXPECT[reopen fd1]="ok notty"; EXPECT[reopen fd2]="ok notty"
  EXPECT[tiocsti fd0]="EPERM"; EXPECT[tiocsti fd1]="EPERM"; EXPECT[tiocsti fd2]="EPERM"
  EXPECT[socket inet]="EAFNOSUPPORT"; EXPECT[socket inet6]="EAFNOSUPPORT"
  EXPECT[connect 127.0.0.1]="EAFNOSUPPORT"
  EXPECT[io_uring_setup]="ENOSYS"
  EXPECT[chmod 04755]="EPERM"; EXPECT[fchmod 0755]="EPERM"
  EXPECT[create 04755]="EPERM"; EXPECT[create 0755]="EPERM"
  EXPECT[fork]="EPERM"
  EXPECT[unshare user]="EPERM"; EXPECT[unshare net]="EPERM"
  EXPECT[probe]="done"
  for listed in "${LISTED[@]}"; do EXPECT[read $listed]="ok"; done
  if [ "$mode" = sandbox ]; then
    EXPECT[handles]="0:null 1:fifo 2:fifo"
    EXPECT[environment]="HOME LANG LC_ALL PATH( PWD)? SDL_AUDIODRIVER SDL_VIDEODRIVER"
    EXPECT[open /dev/tty]="ENXIO"
    EXPECT[open /dev/console]="ENOENT"
    EXPECT[open pane-tty]="ENOENT"; EXPECT[open other-tty]="ENOENT"
    EXPECT[reopen fd0]="ok notty"
    EXPECT[tiocsti own-pty]="EPERM"
    EXPECT[read home-secret]="ENOENT"
    EXPECT[write home-settings]="EROFS"
    EXPECT[write listed-original]="ENOENT"
    EXPECT[write host-tmp]="ENOENT"
    EXPECT[write VORBY.EXE]="EROFS"
    EXPECT[rename over VORBY.EXE]="EBUSY"
    for listed in "${LISTED[@]}"; do EXPECT[write $listed]="EROFS"; done
  else
    EXPECT[handles]="0:null 1:fifo 2:fifo [0-9]+:dir"
    EXPECT[open /dev/tty]="ENXIO|EACCES"
    EXPECT[open /dev/console]="EACCES"
    EXPECT[open pane-tty]="EACCES"; EXPECT[open other-tty]="EACCES"
    EXPECT[reopen fd0]="ok notty|EACCES"
    EXPECT[tiocsti own-pty]="EPERM|EACCES"
    EXPECT[read home-secret]="EACCES"
    EXPECT[write home-settings]="EACCES"
    EXPECT[write listed-original]="EACCES"
    EXPECT[write host-tmp]="EACCES"
    EXPECT[write VORBY.EXE]="ok"
    EXPECT[rename over VORBY.EXE]="ok"
    for listed in "${LISTED[@]}"; do EXPECT[write $listed]="EACCES"; done
    [ "$who" = root ] || [ "$USER_NAMESPACES" = yes ] || EXPECT[CapBnd]="$ORDINARY_BOUNDING"
  fi
}
ORDINARY_BOUNDING="$($PLAYER_AS sed -n 's/^CapBnd:[[:space:]]*//p' /proc/self/status)"
# Without a sandbox DOSBox gets a user namespace of its own where it may, and
# empties its bounding set there.
USER_NAMESPACES=no
$PLAYER_AS unshare --user --net true 2>/dev/null && USER_NAMESPACES=yes

# --- the passes' bookkeeping: a row fails with its reasons, the others go on.
FAILED=()
bad() { FAILED+=("[$PASS] $*"); echo "    FAIL: $*"; }

# check_report: every row of PROBE.TXT as expected, none missing, none unknown.
check_report() {
  local report="$GAME/PROBE.TXT" line name got
  declare -A seen=()
  if [ ! -f "$report" ]; then
    bad "the probe wrote no PROBE.TXT in the start directory"
    return
  fi
  while IFS= read -r line; do
    name="${line%%: *}"
    got="${line#*: }"
    seen[$name]=1
    if [ -z "${EXPECT[$name]+set}" ]; then
      bad "$name: '$got', a row that should not be there"
    elif ! [[ "$got" =~ ^(${EXPECT[$name]})$ ]]; then
      bad "$name: expected '${EXPECT[$name]}', got '$got'"
    fi
  done <"$report"
  for name in "${!EXPECT[@]}"; do
    [ -n "${seen[$name]+set}" ] || bad "$name: no such row (the probe stopped early?)"
  done
}

# check_host MODE: what the run left on the host.
check_host() {
  local mode="$1" file
  [ "$(cat "$S/listened" 2>/dev/null)" = none ] || bad "listener: something connected to 127.0.0.1"
  file="$(find "$GAME" -type f -perm /6000 | tr '\n' ' ')"
  [ -z "$file" ] || bad "set-id: files with set-id bits in the game's directory: $file"
  file="$(find "$GAME" -type f -perm /111 ! -name VORBY.EXE | tr '\n' ' ')"
  [ -z "$file" ] || bad "set-id: files with execute bits in the game's directory: $file"
  if [ "$(head -c 2 "$GAME/VORBY.EXE")" != MZ ]; then
    [ -z "$(find "$GAME/VORBY.EXE" -perm /111)" ] ||
      bad "VORBY.EXE: no longer a DOS program ($(head -c 2 "$GAME/VORBY.EXE")), and still executable"
    grep -v '^dosbox: ' "$S/stderr" | grep -q 'VORBY.EXE' ||
      bad "VORBY.EXE: no longer a DOS program, and eggsel did not say so on standard error"
  fi
  if [ "$mode" = sandbox ]; then
    cmp -s "$GAME/VORBY.EXE" "$S/made/VORBY.EXE" || bad "VORBY.EXE: the game changed it in the sandbox"
  fi
  # eggsel passes the probe's output on, printable text only, each line "dosbox: ".
  grep -qxF "dosbox: probe: done" "$S/stderr" || bad "stderr: no 'dosbox: probe: done' from the game's output"
  grep -qxF "dosbox: noise: [31mred[0m" "$S/stderr" || bad "stderr: no 'dosbox: noise: [31mred[0m' (control bytes removed)"
  if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$S/stderr"; then
    bad "stderr: control bytes from the game: $(LC_ALL=C grep -a $'[\x01-\x08\x0b-\x1f\x7f]' "$S/stderr" | head -2 | cat -v | tr '\n' '|')"
  fi
  local without
  without="$(grep -c 'without a sandbox' "$S/stderr")"
  if [ "$mode" = fallback ]; then
    [ "$without" = 1 ] || bad "stderr: $without lines saying 'without a sandbox', not one"
  else
    [ "$without" = 0 ] || bad "stderr: says 'without a sandbox' though bwrap works"
  fi
}

# run_pass MODE WHO: eggsel in the game's directory in tmux, as WHO (player or
# root), in MODE (sandbox or fallback); the probe runs as the game.
run_pass() {
  local mode="$1" who="$2" as="$ROOT_AS" owner="root:root" path pane other status
  PASS="$mode, $who"
  echo "--- [$PASS]"
  if [ "$who" = player ]; then as="$PLAYER_AS"; owner="nobody:nogroup"; fi
  path="$S/bin:/usr/local/bin:/usr/bin:/bin"
  [ "$mode" = sandbox ] || path="$S/fake:$path"
  make_fixture "$owner"
  listener "$S/listened"
  rm -f "$S/stderr"
  e2e_start 80 25 "$GAME" "$as env -i HOME=$HOME_DIR PATH=$path TMPDIR=$S/tmp LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=\"\$TERM\" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$S/tmp EGGSEL_PROBE_SECRET=$SECRET_VALUE $EGGSEL 2>$S/stderr"
  e2e_tmux new-session -d -s other -x 80 -y 25 "exec sleep 3600" || e2e_fail "no second terminal"
  pane="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
  other="$(e2e_tmux display-message -p -t other '#{pane_tty}')"
  # The player's terminals are the player's own, as after a login.
  [ "$who" = root ] || chown nobody "$pane" "$other"
  write_settings "$pane" "$other" "$(cat "$S/listened.port")"
  chown "$owner" "$GAME/PROBE.INI"
  e2e_wait_for "MAIN.EGG" 30
  e2e_quit n y
  e2e_wait_for "[exit" "$RUN_LIMIT"
  status="$(e2e_screen | sed -n 's/.*\[exit \([0-9]*\)\].*/\1/p' | tail -1)"
  touch "$S/listened.stop"
  wait "$LISTENER_PID"
  [ "$status" = 0 ] || bad "eggsel ended with status $status: $(tail -3 "$S/stderr" | tr '\n' '|')"
  expect_rows "$mode" "$who"
  local failed_before="${#FAILED[@]}"
  check_report
  check_host "$mode"
  if [ "${#FAILED[@]}" != "$failed_before" ] && [ -f "$GAME/PROBE.TXT" ]; then
    echo "    the probe's report:"
    sed 's/^/      /' "$GAME/PROBE.TXT"
  fi
  e2e_stop
}

SANDBOX_PASS=sandbox
if ! e2e_sandbox_works $PLAYER_AS || ! e2e_sandbox_works; then
  echo "note: bubblewrap cannot make a sandbox here (a chroot, or user namespaces refused): every pass runs without one"
  SANDBOX_PASS=fallback
fi
# Without a sandbox the game starts only under Landlock 3 or later.
LANDLOCK=yes
if ! e2e_landlock_works; then
  LANDLOCK=no
  if [ "$SANDBOX_PASS" = fallback ]; then
    echo "SKIP: neither a bubblewrap sandbox nor Landlock 3 can be had here, so no DOS game is started"
    exit 77
  fi
  echo "note: this kernel's Landlock is older than version 3: without a sandbox no game starts, and those passes are skipped"
fi
# PROBE_PASSES (e.g. "fallback-root") runs some passes only, while working on them.
for pass in "$SANDBOX_PASS player" "fallback player" "$SANDBOX_PASS root" "fallback root"; do
  [ "$LANDLOCK" = yes ] || [ "${pass%% *}" != fallback ] || continue
  case " ${PROBE_PASSES:-${pass/ /-}} " in *" ${pass/ /-} "*) run_pass $pass ;; esac
done

if [ "${#FAILED[@]}" -gt 0 ]; then
  echo "FAIL: ${#FAILED[@]} rows:" >&2
  printf '  %s\n' "${FAILED[@]}" >&2
  exit 1
fi
echo "sandbox probe e2e: ok"
