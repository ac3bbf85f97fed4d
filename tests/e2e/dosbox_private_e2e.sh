#!/usr/bin/env bash
# Nobody but the player steers the DOS game: the hand-over gives DOSBox a
# private drive C: that holds the start directory and the listed data files,
# and nothing else. Under the real DOSBox, the game (tests/dos/oracle.asm)
# opens its listed files and tries what it must not: another file of the disk,
# files outside its directory. Someone else's game made beside the player's
# (a trailing dot, a case variant, a name shaped like an alias), before the
# start or while DOSBox starts, never runs, and a data file made beside a
# listed one is never opened. Skipped (status 77) where DOSBox or nasm is not
# installed.
set -u
EGGSEL="$(realpath "$1")"
DOS_VIEW="$(dirname "$EGGSEL")/tests/dos_view"
source "$(dirname "$0")/lib.sh"

# A DOS game runs in bubblewrap's sandbox, or without one under Landlock;
# where neither can be had it is not started at all.
if ! e2e_sandbox_works && ! e2e_landlock_works; then
  echo "SKIP: neither a bubblewrap sandbox nor Landlock 3 can be had here, so no DOS game is started"
  exit 77
fi

for tool in dosbox nasm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian package '$tool'; .ci/run installs it)"
    exit 77
  fi
done

E2E_SCRATCH="$(mktemp -d /tmp/dpXXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
chmod 755 "$E2E_SCRATCH"
AS_PLAYER=""
OWN=true
if [ "$(id -u)" -eq 0 ]; then
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    echo "SKIP: cannot run the program as an ordinary user here (setpriv)"
    exit 77
  fi
  AS_PLAYER="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  OWN="chown -R nobody:nogroup"
  # A copy the player may run: the build folder may lie where nobody can reach it.
  cp "$EGGSEL" "$E2E_SCRATCH/eggsel" || e2e_fail "cannot copy the program"
  chmod 755 "$E2E_SCRATCH/eggsel"
  EGGSEL="$E2E_SCRATCH/eggsel"
fi
SCRATCH_DOS="$(e2e_dos_path "$E2E_SCRATCH")"
mkdir -p "$E2E_SCRATCH/home" "$E2E_SCRATCH/bin"
e2e_assemble_oracle "$E2E_SCRATCH/oracle.com"
SHARED="$E2E_SCRATCH/shared"  # a shared directory, as /tmp is
mkdir "$SHARED"
chmod 1777 "$SHARED"
OTHER="$E2E_SCRATCH/other"   # the player's data files outside the game's directory
mkdir "$OTHER"
# A listed file outside the game's directory is given to the game only as a
# data file: a directory of one information block, an empty secondary, then its tail.
printf '\0\001Z\0\001\0\0\0\0\004\0\0\0\0\0\0\0\0tailout1' >"$OTHER/OUT.EGG"
printf 'tailsecr' >"$OTHER/SECRET.EGG"
$OWN "$E2E_SCRATCH/home" "$OTHER"

# make_game DIR: the player's game: the DOS program as VORBY.EXE, a list of one
# data file inside and one outside, and what the game tries besides (PROBE.INI).
make_game() {
  rm -rf "$1"
  mkdir -p "$1/EGGS"
  printf 'tailcave' >"$1/EGGS/CAVE.EGG"
  e2e_make_dos_exe "$E2E_SCRATCH/oracle.com" "$1/VORBY.EXE"
  GAME_DOS="C:\\$(cd "$1" && "$DOS_VIEW" W | head -1 | tr -d '\r' | sed 's/^D //')"
  printf 'This is the .ini file for Vorby\r\nnotice\r\n\r\n[EGGS]\r\n%s\r\n%s\r\n' \
    "$GAME_DOS\\EGGS\\CAVE.EGG" "$SCRATCH_DOS\\OTHER\\OUT.EGG" >"$1/EGGS.INI"
  printf '%s\r\n' 'C:\ETC\PASSWD' "$SCRATCH_DOS\\OTHER\\SECRET.EGG" \
    '+C:\NEWFILE.TXT' '+..\NEWFILE.TXT' "+$SCRATCH_DOS\\OTHER\\NEW.TXT" '+INSIDE.TXT' >"$1/PROBE.INI"
  $OWN "$1"
}

# make_intruder DIR: someone else's game; if its VORBY.EXE runs, DIR/OPENED.TXT appears.
make_intruder() {
  mkdir -p "$1"
  e2e_make_dos_exe "$E2E_SCRATCH/oracle.com" "$1/VORBY.EXE"
  printf 'h\r\nh\r\n\r\n[EGGS]\r\n' >"$1/EGGS.INI"
}

# run_game DIR: eggsel in DIR, keys q (done), n (no save), y (run), as a player
# runs it: an ordinary user (root may write where the player may not).
run_game() {
  OUTPUT="$(cd "$1" && printf 'qny' | $AS_PLAYER env HOME="$E2E_SCRATCH/home" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=dummy PATH="$E2E_SCRATCH/bin:$PATH" timeout 60 "$EGGSEL" 2>&1)"
  STATUS=$?
}

private_drives() { find /tmp -maxdepth 1 -name 'eggsel-??????' 2>/dev/null | sort; }

# check_game DIR WHAT: the player's game ran, opened its own files, nothing else.
check_game() {
  [ "$STATUS" -eq 0 ] || e2e_fail "$2: exit status $STATUS ($OUTPUT)"
  [ -f "$1/OPENED.TXT" ] || e2e_fail "$2: the player's game did not run ($OUTPUT)"
  local expected
  expected="= $GAME_DOS\\EGGS\\CAVE.EGG tailcave
= $SCRATCH_DOS\\OTHER\\OUT.EGG tailout1
! C:\\ETC\\PASSWD 2
! $SCRATCH_DOS\\OTHER\\SECRET.EGG 2
! +C:\\NEWFILE.TXT 5
! +..\\NEWFILE.TXT 5
! +$SCRATCH_DOS\\OTHER\\NEW.TXT 3
= +INSIDE.TXT made"
  local opened
  opened="$(tr -d '\r' <"$1/OPENED.TXT" | sed -E 's/^(! .*) [0-9]+$/\1 N/')"
  [ "$opened" = "$(sed -E 's/^(! .*) [0-9]+$/\1 N/' <<<"$expected")" ] || e2e_fail "$2: the game got
$(tr -d '\r' <"$1/OPENED.TXT")
expected (error codes aside)
$expected"
  [ -f "$1/INSIDE.TXT" ] || e2e_fail "$2: the game could not write in its own directory"
  [ ! -e "$OTHER/NEW.TXT" ] || e2e_fail "$2: the game wrote outside its directory"
  [ "$(private_drives)" = "$DRIVES_BEFORE" ] || e2e_fail "$2: the private drive outlived DOSBox: $(private_drives)"
  local intruder
  for intruder in "$SHARED/game." "$SHARED/GAME" "$SHARED/GAME~1"; do
    [ ! -e "$intruder/OPENED.TXT" ] || e2e_fail "$2: someone else's game ($intruder) ran"
  done
}

DRIVES_BEFORE="$(private_drives)"
printf '#!/bin/sh\nexec /usr/bin/dosbox "$@"\n' >"$E2E_SCRATCH/bin/dosbox"
chmod +x "$E2E_SCRATCH/bin/dosbox"

echo "--- the game reaches its own directory and listed files, and nothing else"
make_game "$SHARED/game"
run_game "$SHARED/game"
check_game "$SHARED/game" "no one beside"

for sibling in "game." "GAME" "GAME~1"; do
  echo "--- someone else's game '$sibling' beside the player's, made before the start"
  make_game "$SHARED/game"
  rm -rf "$SHARED/game." "$SHARED/GAME" "$SHARED/GAME~1"
  make_intruder "$SHARED/$sibling"
  run_game "$SHARED/game"
  check_game "$SHARED/game" "'$sibling' made before"
done

if ! e2e_landlock_works; then
  echo "note: this kernel's Landlock is older than version 3, and a game runs without a sandbox only with it: the rest is skipped"
  echo "dosbox private e2e: ok"
  exit 0
fi
echo "--- someone else's game and data file made while DOSBox starts (no sandbox)"
rm -rf "$SHARED/game." "$SHARED/GAME" "$SHARED/GAME~1"
make_game "$SHARED/game"
# A stand-in first on PATH: the siblings appear after eggsel has checked, just
# before the real DOSBox looks. It plays the other user from outside: where a
# sandbox is made it could not, so bubblewrap fails here as it does where
# user namespaces are refused, and the private drive is what is tried.
printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' >"$E2E_SCRATCH/bin/bwrap"
chmod +x "$E2E_SCRATCH/bin/bwrap"
# DOSBox may start no other program and reach nothing outside the game's
# directory, so the stand-in only signals, through two FIFOs there, and the
# other side makes the siblings from outside, then lets it go on.
mkfifo "$SHARED/game/GO.FIF" "$SHARED/game/DONE.FIF"
$OWN "$SHARED/game"
cat >"$E2E_SCRATCH/bin/dosbox" <<STANDIN
#!/bin/sh
echo go >"$SHARED/game/GO.FIF"
read done <"$SHARED/game/DONE.FIF"
exec /usr/bin/dosbox "\$@"
STANDIN
(
  read go <"$SHARED/game/GO.FIF"
  $AS_PLAYER sh -c '
    for dir in "$1/game." "$1/GAME" "$1/GAME~1"; do
      mkdir -p "$dir" && cp "$1/game/VORBY.EXE" "$dir/VORBY.EXE" && printf "h\r\nh\r\n\r\n[EGGS]\r\n" >"$dir/EGGS.INI"
    done
    printf tailevil >"$2/out.egg"
    printf tailevil >"$2/OUT~1.EGG"' sh "$SHARED" "$OTHER"
  echo done >"$SHARED/game/DONE.FIF"
) &
SIBLINGS=$!
run_game "$SHARED/game"
check_game "$SHARED/game" "made while DOSBox starts"
wait "$SIBLINGS"
[ -e "$OTHER/out.egg" ] || e2e_fail "the stand-in did not make its sibling"
echo "dosbox private e2e: ok"
