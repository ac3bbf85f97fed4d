#!/usr/bin/env bash
# The hand-over of a DOS game: a "VORBY.EXE" that starts with "MZ" or "ZM" is
# run by a stand-in `dosbox` found on PATH, with the argument vector that runs
# it in the start directory (by the names DOSBox gives), and no shell in
# between; other files are started as before; no DOSBox is fatal, and a start
# directory DOS cannot write a path to is refused at start-up.
set -u
EGGSEL="$(realpath "$1")"
DOS_VIEW="$(dirname "$EGGSEL")/tests/dos_view"
source "$(dirname "$0")/lib.sh"

# An 8.3 name throughout, so that the start directory can be reached in DOSBox.
E2E_SCRATCH="$(mktemp -d /tmp/edbXXXXX)"
BIN="$E2E_SCRATCH/bin"
mkdir -p "$BIN" "$E2E_SCRATCH/nodosbox"
# The stand-in writes where it runs and each argument on a line of its own,
# and the device and inode of each file it holds open.
cat >"$BIN/dosbox" <<'STANDIN'
#!/usr/bin/python3
# Written without starting another program: DOSBox may make no process.
import os, sys
with open("dosbox-called.txt", "w") as out:
    out.write(os.getcwd() + "\n")
    for argument in sys.argv[1:]:
        out.write(argument + "\n")
with open("dosbox-fds.txt", "w") as out:
    for fd in range(1024):  # by number: without a sandbox /proc is not the game's to read
        try:
            status = os.fstat(fd)
            out.write("%d:%d\n" % (status.st_dev, status.st_ino))
        except OSError:
            pass
sys.exit(7)
STANDIN
chmod +x "$BIN/dosbox"

# make_game DIR BYTES: a start directory holding "vorby.exe" with those first bytes.
make_game() {
  mkdir -p "$1/EGGS"
  printf '%s\x90\x00\x01\x00' "$2" >"$1/vorby.exe"
}

# run_eggsel DIR PATH KEYS: runs eggsel in DIR with that PATH and keys piped in;
# sets $STATUS and $OUTPUT.
run_eggsel() {
  OUTPUT="$(cd "$1" && printf '%s' "$3" | PATH="$2" SDL_VIDEODRIVER=dummy "$EGGSEL" 2>&1)"
  STATUS=$?
}

# expect_cause WHAT LINE: the output ends with LINE, after the fatal message.
expect_cause() {
  [ "$(tail -n 1 <<<"$OUTPUT")" = "$2" ] || e2e_fail "$1: no cause line '$2' at the end of: $OUTPUT"
  grep -qF 'EGG SELECTOR FATAL ERROR:' <<<"$(head -n -1 <<<"$OUTPUT")" || e2e_fail "$1: the cause came before the fatal message"
}

expect_fatal_launch() {
  [ "$STATUS" -eq 1 ] || e2e_fail "$1: exit status $STATUS, expected 1"
  grep -qF 'EGG SELECTOR FATAL ERROR:' <<<"$OUTPUT" && grep -qF "Couldn't launch VORBY.EXE" <<<"$OUTPUT" ||
    e2e_fail "$1: no fatal launch message in: $OUTPUT"
}

# A start directory whose name would break any shell reaches the stand-in as
# plain arguments: in the sandbox, where drive C: is a folder of its own, and
# where no sandbox can be made (a stand-in bubblewrap that fails as it does
# without user namespaces), on a private drive in the temporary folder.
NOSANDBOX="$E2E_SCRATCH/nosandbox"
mkdir -p "$NOSANDBOX" "$E2E_SCRATCH/tmp"
printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' >"$NOSANDBOX/bwrap"
chmod +x "$NOSANDBOX/bwrap"
scratch_name="$(basename "$E2E_SCRATCH")"
# A file eggsel is given open, without close-on-exec, by whoever starts it: not the game's.
SECRET="$E2E_SCRATCH/secret"
echo "not the game's" >"$SECRET"
secret_id="$(stat -c '%d:%i' "$SECRET")"
SANDBOX_HERE=yes
e2e_sandbox_works || SANDBOX_HERE=no
[ "$SANDBOX_HERE" = yes ] || echo "note: bubblewrap cannot make a sandbox here: the runs with it expect the private drive"
LANDLOCK_HERE=yes
e2e_landlock_works || LANDLOCK_HERE=no
[ "$LANDLOCK_HERE" = yes ] || echo "note: this kernel's Landlock is older than version 3: without a sandbox the game must not start"
for magic in MZ ZM; do
  for sandbox in yes no; do
    game="$E2E_SCRATCH/$magic/it's\$(x)"
    rm -rf "$game"
    make_game "$game" "$magic"
    path="$BIN:/usr/bin:/bin"
    [ "$sandbox" = yes ] || path="$NOSANDBOX:$path"
    OUTPUT="$(cd "$game" && printf 'qny' | TMPDIR="$E2E_SCRATCH/tmp" PATH="$path" SDL_VIDEODRIVER=dummy "$EGGSEL" 9<"$SECRET" 2>&1)"
    STATUS=$?
    if [ "$LANDLOCK_HERE" = no ] && { [ "$sandbox" = no ] || [ "$SANDBOX_HERE" = no ]; }; then
      expect_fatal_launch "$magic, sandbox $sandbox, no Landlock"
      grep -qF "the game is not started unconfined" <<<"$OUTPUT" ||
        e2e_fail "$magic, sandbox $sandbox, no Landlock: no line saying why: $OUTPUT"
      [ ! -e "$game/dosbox-called.txt" ] || e2e_fail "$magic, sandbox $sandbox, no Landlock: DOSBox was started"
      continue
    fi
    [ "$STATUS" -eq 7 ] || e2e_fail "$magic, sandbox $sandbox: exit status $STATUS, expected the stand-in's 7 ($OUTPUT)"
    [ -f "$game/dosbox-called.txt" ] || e2e_fail "$magic, sandbox $sandbox: the stand-in was not started in the start directory"
    # Its own standard handles at least, and none of the file eggsel was given.
    [ "$(wc -l <"$game/dosbox-fds.txt")" -ge 3 ] || e2e_fail "$magic, sandbox $sandbox: the stand-in listed no handles"
    grep -qxF "$secret_id" "$game/dosbox-fds.txt" && e2e_fail "$magic, sandbox $sandbox: DOSBox got a handle eggsel was given"
    dos_dir="\\TMP\\${scratch_name^^}\\$magic\\IT'S\$(X)"
    if [ "$sandbox" = yes ] && [ "$SANDBOX_HERE" = yes ]; then
      where="/eggsel/c${dos_dir//\\//}"
      mount="/eggsel/c"
      grep -qF "without a sandbox" <<<"$OUTPUT" && e2e_fail "$magic: said it ran without a sandbox: $OUTPUT"
    else
      where="$game"
      mount="$E2E_SCRATCH/tmp/eggsel-N"
      grep -qxF "eggsel: the game runs without a sandbox: bwrap could not make one here (bwrap: No permissions to create a new namespace)" \
        <<<"$OUTPUT" || e2e_fail "$magic, sandbox $sandbox: no line saying the game runs without a sandbox: $OUTPUT"
    fi
    expected="$where
-noautoexec
-c
MOUNT C $mount
-c
C:
-c
CD $dos_dir
-c
Z:\\CONFIG -securemode
-c
VORBY.EXE
-c
EXIT"
    # The private drive's name is made afresh each time.
    actual="$(sed -E 's|/eggsel-[A-Za-z0-9]{6}$|/eggsel-N|' "$game/dosbox-called.txt")"
    [ "$actual" = "$expected" ] || e2e_fail "$magic, sandbox $sandbox: the stand-in got
$actual
expected
$expected"
    [ -z "$(ls -A "$E2E_SCRATCH/tmp")" ] || e2e_fail "$magic, sandbox $sandbox: left in the temporary folder: $(ls -A "$E2E_SCRATCH/tmp")"
  done
done

# No display for the game's window, and SDL not told to do without one: no
# game, since DOSBox would otherwise draw it in the terminal.
game="$E2E_SCRATCH/MZ/it's\$(x)"
rm -f "$game/dosbox-called.txt"
for display in "" "otherhost:0"; do
  OUTPUT="$(cd "$game" && printf 'qnyk' | env -u SDL_VIDEODRIVER DISPLAY="$display" PATH="$BIN:/usr/bin:/bin" "$EGGSEL" 2>&1)"
  STATUS=$?
  expect_fatal_launch "display '$display'"
  grep -qF "eggsel: no graphical display for the game's window" <<<"$OUTPUT" ||
    e2e_fail "display '$display': no line saying there is no display: $OUTPUT"
  [ ! -e "$game/dosbox-called.txt" ] || e2e_fail "display '$display': DOSBox was started"
done

# A listed file replaced by the player after it joined the list: the game
# does not get the file now under its name, and standard error names the line
# (in the sandbox, which binds each file by its handle; without one the game
# gets a copy of the very file held).
if [ "$SANDBOX_HERE" = yes ]; then
  game="$E2E_SCRATCH/REPLACED"
  make_game "$game" MZ
  "$(dirname "$EGGSEL")/make_demo_eggs" "$game/EGGS" >/dev/null
  cp "$game/EGGS/CAVE.EGG" "$E2E_SCRATCH/OUT.EGG"
  printf 'This is the .ini file for Vorby\r\nn\r\n\r\n[EGGS]\r\n%s\r\n%s\r\n' \
    "$(e2e_dos_path "$game")\\EGGS\\MAIN.EGG" "$(e2e_dos_path "$E2E_SCRATCH/OUT.EGG")" >"$game/EGGS.INI"
  e2e_start 80 25 "$game" "PATH='$BIN:/usr/bin:/bin' SDL_VIDEODRIVER=dummy '$EGGSEL' 2>'$E2E_SCRATCH/stderr'"
  e2e_wait_for "MAIN.EGG"
  for replaced in "$game/EGGS/MAIN.EGG" "$E2E_SCRATCH/OUT.EGG"; do
    cp "$game/EGGS/CASTLE.EGG" "$replaced.new" && mv "$replaced.new" "$replaced"
  done
  e2e_quit n y
  e2e_wait_for "[exit 7]" 60
  for line in "$(e2e_dos_path "$game")\\EGGS\\MAIN.EGG is not given to the game: it was removed or replaced since it joined the list" \
    "$(e2e_dos_path "$E2E_SCRATCH/OUT.EGG") is not given to the game: it was removed or replaced since it joined the list"; do
    grep -qF -- "eggsel: $line" "$E2E_SCRATCH/stderr" || e2e_fail "replaced files: no line '$line' in: $(cat "$E2E_SCRATCH/stderr")"
  done
  e2e_stop
fi

# Anything else is started itself, as before; DOSBox is not asked.
plain="$E2E_SCRATCH/PLAIN"
mkdir -p "$plain/EGGS"
printf '#!/bin/sh\necho "game ran as $0" >ran.txt\nexit 5\n' >"$plain/VORBY.EXE"
chmod +x "$plain/VORBY.EXE"
run_eggsel "$plain" "$BIN:/usr/bin:/bin" "qny"
[ "$STATUS" -eq 5 ] || e2e_fail "plain program: exit status $STATUS, expected 5 ($OUTPUT)"
[ -f "$plain/ran.txt" ] || e2e_fail "plain program: it did not run"
[ ! -e "$plain/dosbox-called.txt" ] || e2e_fail "plain program: DOSBox was started for it"

# No DOSBox on PATH: fatal, even with one in the start directory and PATH naming it relatively.
game="$E2E_SCRATCH/MZ/it's\$(x)"
rm -f "$game/dosbox-called.txt"
cp "$BIN/dosbox" "$game/dosbox"
for path in "$E2E_SCRATCH/nodosbox" ".:$E2E_SCRATCH/nodosbox" ""; do
  run_eggsel "$game" "$path" "qnyk"
  expect_fatal_launch "PATH '$path'"
  expect_cause "PATH '$path'" "eggsel: dosbox is not installed (Debian package dosbox)"
  [ ! -e "$game/dosbox-called.txt" ] || e2e_fail "PATH '$path': a dosbox was started"
done
rm "$game/dosbox"

# Why a launch failed, in one line on standard error after the fatal message.
plain="$E2E_SCRATCH/CAUSES"
mkdir -p "$plain/EGGS"
run_eggsel "$plain" "$BIN:/usr/bin:/bin" "qnyk"
expect_fatal_launch "no game"
expect_cause "no game" "eggsel: VORBY.EXE is not in the start directory"
printf '\177ELF not really' >"$plain/VORBY.EXE"
run_eggsel "$plain" "$BIN:/usr/bin:/bin" "qnyk"
expect_fatal_launch "a game that may not be run"
expect_cause "a game that may not be run" "eggsel: VORBY.EXE is not executable"
chmod +x "$plain/VORBY.EXE"
run_eggsel "$plain" "$BIN:/usr/bin:/bin" "qnyk"
expect_fatal_launch "a game that is no program"
expect_cause "a game that is no program" "eggsel: VORBY.EXE is not a program this system can run"
rm "$plain/VORBY.EXE"
mkfifo "$plain/VORBY.EXE"
run_eggsel "$plain" "$BIN:/usr/bin:/bin" "qnyk"
expect_fatal_launch "a FIFO as the game"
expect_cause "a FIFO as the game" "eggsel: VORBY.EXE is not a plain file that can be read"

# A start directory DOS cannot write a path to is refused at start-up, DOSBox
# or not, with a line on standard error saying why.
deep="$(printf 'abcdefgh/%.0s' 1 2 3 4 5 6)x"
for case in 'a;b|a;b holds a byte DOS cannot hold in a path (;)' 'a"b|a"b holds a byte DOS cannot hold in a path (")' \
  'caf\xc3\xa9|caf\xc3\xa9 holds a byte DOS cannot hold in a path (\xc3)' \
  'sub..|DOSBox does not list $E2E_SCRATCH/sub.. (nor any name of it)' \
  "$deep|the DOS path of the start directory, C:\\$(tr 'a-z/' 'A-Z\\' <<<"${E2E_SCRATCH#/}/$deep"), is longer than DOS's 65 characters"; do
  name="${case%%|*}"
  cause="${case#*|}"
  case "$cause" in DOSBox* | the*) ;; *) cause="$E2E_SCRATCH/$cause" ;; esac
  cause="${cause//\$E2E_SCRATCH/$E2E_SCRATCH}"
  game="$E2E_SCRATCH/$(printf "$name")"
  make_game "$game" MZ
  run_eggsel "$game" "$BIN:/usr/bin:/bin" "k"
  [ "$STATUS" -eq 1 ] && grep -qF "Can't get current directory" <<<"$OUTPUT" ||
    e2e_fail "start directory '$name': status $STATUS, output: $OUTPUT"
  expect_cause "start directory '$name'" "eggsel: $cause"
  [ ! -e "$game/dosbox-called.txt" ] || e2e_fail "start directory '$name': DOSBox was started"
done

# Long names, spaces and case variants: DOSBox is sent to the start directory
# by the names DOSBox gives, those the status line shows.
mkdir -p "$E2E_SCRATCH/shared/GAME"
for name in 'a b' 'long name.dir' 'shared/game'; do
  game="$E2E_SCRATCH/$name"
  make_game "$game" MZ
  shown="$(cd "$game" && "$DOS_VIEW" W | head -1 | tr -d '\r' | sed 's/^D //')"
  run_eggsel "$game" "$BIN:/usr/bin:/bin" "qny"
  [ "$STATUS" -eq 7 ] || e2e_fail "start directory '$name': exit status $STATUS, expected the stand-in's 7 ($OUTPUT)"
  grep -qxF "CD \\$shown" "$game/dosbox-called.txt" ||
    e2e_fail "start directory '$name': DOSBox was not sent to \\$shown: $(cat "$game/dosbox-called.txt")"
done

echo "dosbox e2e: ok"
