#!/usr/bin/env bash
# eggsel's DOS view against DOSBox itself, the one that runs the game. A tree of
# hostile names is made; a small DOS program (tests/dos/oracle.asm) walks it
# under DOSBox with the browser's two searches in each directory, and opens
# each line of a list file; tests/tools/dos_view does the same through eggsel's
# DOS view. The two must agree name for name, in order, and file for file.
# Once where the directory is read in ext4's order (/tmp here) and once in
# tmpfs's (/dev/shm: newest first). Then a whole session: a game in a
# long-named directory, long-named data files added in the browser, the list
# saved, and the DOS game started by the hand-over opens every listed file.
# Skipped (status 77) where DOSBox or nasm is not installed.
set -u
EGGSEL="$(realpath "$1")"
DOS_VIEW="$(dirname "$EGGSEL")/tests/dos_view"
MAKE_EGGS="$(dirname "$EGGSEL")/make_demo_eggs"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/lib.sh"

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

# 8.3 names for the scratch directories: their DOS paths are their Linux paths upper-cased.
E2E_SCRATCH="$(mktemp -d /tmp/dnXXXXXX)"
SHM_TREE=""
cleanup_shm() { if [ -n "$SHM_TREE" ]; then rm -rf "$SHM_TREE"; fi; e2e_cleanup; }
trap cleanup_shm EXIT
OUT="$E2E_SCRATCH/out"
mkdir -p "$OUT" "$E2E_SCRATCH/home"
e2e_assemble_oracle "$OUT/ORACLE.COM"

# run_dosbox DOS-DIR COMMAND: runs COMMAND under DOSBox, headless, in DOS-DIR (as
# "C:\..." without "C:"), with drive C: as the hand-over mounts it and D: the output folder.
run_dosbox() {
  (cd "$E2E_SCRATCH" && HOME="$E2E_SCRATCH/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -noautoexec -c "MOUNT C /" -c "MOUNT D $OUT" -c "C:" -c "CD $1" -c "$2" -c "EXIT" \
    >"$E2E_SCRATCH/dosbox.log" 2>&1) || e2e_fail "DOSBox failed or took over 60 seconds: $(tail -5 "$E2E_SCRATCH/dosbox.log")"
}

# make_tree DIR: the hostile names; every plain file holds 8 bytes of its own ("tail0001").
TAILS=0
file() { TAILS=$((TAILS + 1)); printf 'tail%04d' "$TAILS" >"$1"; }
make_tree() {
  local t="$1" i name
  mkdir -p "$t" && cd "$t" || e2e_fail "cannot make $t"
  mkdir first second
  for name in CAVE.EGG cave.egg Cave.EGG; do file "first/$name"; done      # case variants, one order
  for name in Cave.EGG cave.egg CAVE.EGG; do file "second/$name"; done     # and the other
  for i in 01 02 03 04 05 06 07 08 09 10 11 12 13; do file "longname-$i.egg"; done  # past ~9
  for i in 1 2 3; do file "longnb-$i.egg"; done                            # a second prefix among them
  file LONGNA~1.EGG; file LONGN~12.EGG; file GAME~1; file ABCDEF~1.EGG; file abcdef~1.egg  # shaped like aliases
  file "big cave.egg"; file "a b.egg"; file ab.egg; file " lead.egg"       # spaces
  file a.b.egg; file v1.2.3.egg; file x.eggs; file y.eggshell; file "z.e"  # dots and extensions
  file .hidden.egg; file .ab; file ...egg; file "..x"; mkdir .local         # leading dots
  file "caf$(printf '\xc3\xa9').egg"; file "$(printf '\xc3\x89').egg"       # UTF-8
  file "$(printf '\xff\xfe').egg"; file "caf$(printf '\xe9').egg"           # not UTF-8
  file "$(printf '\xe5').egg"                                                # a high byte DOS takes
  file "br[x].egg"; file "a;b.egg"; file "a,b.egg"; file "a=b.egg"; file "a+b.egg"; file "a%b.egg"
  for name in NUL CON AUX PRN LPT1 COM1 nul; do file "$name.EGG"; done       # devices
  file game.; mkdir GAME                                                     # a trailing dot
  mkdir ADDONS addons "My Episodes" sub.dir "Vorby Deluxe" "Vorby Deluxe/EGGS"
  file "Vorby Deluxe/EGGS/Crystal Hen Caves.egg"; file "Vorby Deluxe/EGGS/main.egg"
  file "ADDONS/HEN.EGG"; file "addons/hen.egg"; file "My Episodes/episode one.egg"
  ln -s ADDONS linkdir; ln -s ab.egg linked.egg; ln -s nowhere broken.egg
  mkfifo fifo.egg
  # Every byte in a name once (but NUL, "/", line ends, ".", letters and digits):
  # DOSBox lists each, and opens a name holding one only where it takes that
  # byte in a path (0x9D, which it lists, it does not). A directory of such a name too.
  mkdir bytes
  for i in $(seq 1 255); do
    case $i in 10 | 13 | 46 | 47 | 4[89] | 5[0-7] | 6[5-9] | [78][0-9] | 90 | 9[7-9] | 1[01][0-9] | 12[0-2]) continue ;; esac
    file "bytes/$(printf "\\x$(printf %02x "$i")")x.egg"
  done
  file "bytes/$(printf '\xe5\x9d\xa0').egg"; mkdir "bytes/d$(printf '\x9d')"; file "bytes/d$(printf '\x9d')/f.egg"
  # Names ending in two or more dots: DOSBox lists one only where its name
  # without the last dot reaches an entry, and then as that entry.
  mkdir dots dots/sub.. dots/j dots/k..
  for name in name.. a.b.. x... e.. xyz.. xyz. j.. k ab.e.. ab.e egg.egg.. q.egg. sub../in.egg; do file "dots/$name"; done
  mkdir xdots && for name in X. x. x... x....; do file "xdots/$name"; done  # "X.." listed for the file "X."
  # The hashed names DOSBox also answers to, and real 8.3 names shaped like
  # them: taken (and given an alias) where read after the name they belong to.
  mkdir hashed
  for name in "Crystal Hen Caves.egg" CRYS~MZA.EGG abcdefgh.egg ABCD~TZU.EGG "a b.egg" A_B~~HCF.EGG kv.. KV~~~LDI._ \
    x.eggs X~~~~REM.EGG "abcdefgh$(printf '\xff')" ABCD~U0B ab.c. AB~~~SGF.C_ ABCDARB1 abcd-long-aaaa; do file "hashed/$name"; done
  mkdir hashed2  # the same pairs made the other way round: on tmpfs the long name is read first
  for name in CRYS~MZA.EGG "Crystal Hen Caves.egg" ABCD~TZU.EGG abcdefgh.egg A_B~~HCF.EGG "a b.egg"; do file "hashed2/$name"; done
  cd - >/dev/null || exit 1
}

# make_many DIR: 3,000 long names sharing their start, made in shuffled order.
make_many() {
  mkdir -p "$1" && (cd "$1" && seq -f 'vorby-episode-%06g.egg' 1 3000 | shuf | while IFS= read -r name; do : >"$name"; done)
}

# compare_walk TREE: both walks, name for name.
compare_walk() {
  local tree="$1" dos_dir
  (cd "$tree" && "$DOS_VIEW" W) | tr -d '\r' >"$E2E_SCRATCH/view.txt" || e2e_fail "dos_view W in $tree"
  dos_dir="$(head -1 "$E2E_SCRATCH/view.txt" | sed 's/^D //')"
  run_dosbox "\\$dos_dir" "D:\\ORACLE.COM W > D:\\WALK.TXT"
  tr -d '\r' <"$OUT/WALK.TXT" >"$E2E_SCRATCH/dosbox.txt"
  diff "$E2E_SCRATCH/dosbox.txt" "$E2E_SCRATCH/view.txt" >"$E2E_SCRATCH/diff.txt" ||
    e2e_fail "the listings of $tree differ (< DOSBox, > eggsel):
$(head -40 "$E2E_SCRATCH/diff.txt")"
  echo "  listings agree: $(grep -c '^D ' "$E2E_SCRATCH/view.txt") directories, $(grep -c '^[12] ' "$E2E_SCRATCH/view.txt") names"
}

# compare_open TREE: an EGGS.INI of every listed name by its full DOS path, and
# of names typed as a player might type them; each opened by both.
compare_open() {
  local tree="$1" dir="" line
  {
    printf 'This is the .ini file for Vorby\r\nnotice\r\n\r\n[EGGS]\r\n'
    while IFS= read -r line; do
      case "$line" in
        "D "*) dir="C:\\${line#D }" ;;
        [12]" "*) [ "${line#? }" = "." ] || [ "${line#? }" = ".." ] || printf '%s\\%s\r\n' "$dir" "${line#? }" ;;
      esac
    done <"$E2E_SCRATCH/view.txt" | grep -av 'FIFO'
    for line in 'vorby-community-pack.egg' 'big cave.egg' 'BIGCAV~1.EGG' 'x.eggs' 'A.B.EGG' 'first/cave.egg' \
      'FIRST\CAVE~1.EGG' '.\SECOND\..\FIRST\CAVE.EGG' 'LONGNAME-13.EGG' 'LONGN~13.EGG' 'GAME' 'GAME.' \
      'NUL.EGG' 'nul' 'ADDONS\HEN.EGG' 'ADDONS~1\HEN.EGG' 'MYEPIS~1\EPISOD~1.EGG' 'VORBYD~1\EGGS\CRYSTA~1.EGG' \
      'LINKDIR\HEN.EGG' 'BROKEN.EGG' 'MISSING.EGG' 'A%B.EGG' 'VORBYD~1\EGGS\CRYS~MZA.EGG' 'FIRST\CAVE~UXF.EGG' \
      'HASHED\CRYS~MZA.EGG' 'HASHED\ABCD~TZU.EGG' 'HASHED\A_B~~HCF.EGG' 'HASHED\KV~~~LDI._' 'HASHED\X~~~~REM.EGG' \
      'HASHED\ABCD~U0B' 'HASHED\AB~~~SGF.C_' 'HASHED\ABCD~LIX' 'HASHED\ABCD~ZZZ.EGG' 'hashed\crys~mza.egg'; do
      printf '%s\r\n' "$line"
    done
  } >"$tree/EGGS.INI"
  (cd "$tree" && "$DOS_VIEW" O) | tr -d '\r' >"$E2E_SCRATCH/view-open.txt"
  run_dosbox "\\$(head -1 "$E2E_SCRATCH/view.txt" | sed 's/^D //')" "D:\\ORACLE.COM O > D:\\OPEN.TXT"
  # DOS tells a device and an error code apart; eggsel opens neither.
  tr -d '\r' <"$OUT/OPEN.TXT" | LC_ALL=C sed -E 's/^DEV (.*)$/! \1/; s/^! (.*) [0-9]+$/! \1/' >"$E2E_SCRATCH/dosbox-open.txt"
  diff "$E2E_SCRATCH/dosbox-open.txt" "$E2E_SCRATCH/view-open.txt" >"$E2E_SCRATCH/diff.txt" ||
    e2e_fail "the files opened in $tree differ (< DOSBox, > eggsel):
$(head -40 "$E2E_SCRATCH/diff.txt")"
  echo "  files opened agree: $(grep -ac '^= ' "$E2E_SCRATCH/view-open.txt") opened, $(grep -ac '^! ' "$E2E_SCRATCH/view-open.txt") refused by both"
  rm -f "$tree/EGGS.INI"
}

echo "--- ext4's read order ($(stat -f -c %T /tmp))"
make_tree "$E2E_SCRATCH/tree"
compare_walk "$E2E_SCRATCH/tree"
compare_open "$E2E_SCRATCH/tree"
make_many "$E2E_SCRATCH/many"
compare_walk "$E2E_SCRATCH/many"

if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  echo "--- tmpfs's read order ($(stat -f -c %T /dev/shm))"
  SHM_TREE="$(mktemp -d /dev/shm/dnXXXXXX)"
  make_tree "$SHM_TREE/tree"
  compare_walk "$SHM_TREE/tree"
  compare_open "$SHM_TREE/tree"
  make_many "$SHM_TREE/many"
  compare_walk "$SHM_TREE/many"
fi

echo "--- a game in a long-named directory: browsed, the list saved, the DOS game opens every listed file"
game="$E2E_SCRATCH/My Games/Vorby Deluxe"
mkdir -p "$game/EGGS" "$E2E_SCRATCH/eggs"
"$MAKE_EGGS" "$E2E_SCRATCH/eggs" || e2e_fail "make_demo_eggs"
# Long-named data files, each ending in 8 bytes of its own after its data.
add_egg() { cp "$E2E_SCRATCH/eggs/$1" "$game/EGGS/$2" && printf '%s' "$3" >>"$game/EGGS/$2"; }
add_egg MAIN.EGG "The Great Egg Hunt.egg" tailmain
add_egg CAVE.EGG "crystal-hen-caves.egg" tailcave
add_egg CASTLE.EGG "Castle Cluckenstein.v2.egg" tailcast
# Real 8.3 names shaped like the hashed names of two of them: each listed as
# itself, or under an alias where read after the long name, and the game
# must open it by the name listed.
shaped="THE_~J1U.EGG CRYS~5UR.EGG"
for name in $shaped; do add_egg CAVE.EGG "$name" "real${name:0:4}"; done
e2e_make_dos_exe "$OUT/ORACLE.COM" "$game/VORBY.EXE"
printf 'This is the .ini file for Vorby\r\nnotice\r\n\r\n[EGGS]\r\n' >"$game/EGGS.INI"

# The browser's rows in EGGS: the directory pass but ".", then the data files.
(cd "$game/EGGS" && "$DOS_VIEW" W) | tr -d '\r' >"$E2E_SCRATCH/eggs-view.txt"
rows="$(sed -n 's/^[12] //p' "$E2E_SCRATCH/eggs-view.txt" | grep -vx '\.')"
game_dos="C:\\$(cd "$game" && "$DOS_VIEW" W | head -1 | tr -d '\r' | sed 's/^D //')"
case "$game_dos" in *'\MYGAME~1\VORBYD~1') ;; *) e2e_fail "the game directory's DOS path: $game_dos" ;; esac

CURSOR=0
# choose NAME ANSWER: moves the highlight to the row of NAME (a DOS name), offers it and answers.
choose() {
  local row
  row="$(grep -nxF "$1" <<<"$rows" | cut -d: -f1)"
  [ -n "$row" ] || e2e_fail "$1 is not listed: $rows"
  local moves=$((row - 1 - CURSOR)) keys=()
  while [ "$moves" -gt 0 ]; do keys+=(Down); moves=$((moves - 1)); done
  while [ "$moves" -lt 0 ]; do keys+=(Up); moves=$((moves + 1)); done
  e2e_keys "${keys[@]}" Enter
  CURSOR=$((row - 1))
  e2e_wait_for "Please press Y or N..."
  SHOWN="$(e2e_screen | sed -n 's/.*File:     \(C:[^ ║]*\).*/\1/p' | head -1)"
  e2e_keys "$2"
  e2e_wait_gone "Please press Y or N..."
}

e2e_start 80 25 "$game" "HOME='$E2E_SCRATCH/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '$EGGSEL'"
e2e_wait_for "$game_dos\\EGGS"
expected=""
shaped_rows=()
expected_shaped=""
for name in $shaped; do
  row="$(grep -xF -e "$name" -e "${name:0:6}~1.EGG" <<<"$rows")"
  [ "$(wc -l <<<"$row")" = 1 ] && [ -n "$row" ] || e2e_fail "$name is listed as '$row' among: $rows"
  shaped_rows+=("$row")
  expected_shaped+=$'\n'"= $game_dos\\EGGS\\$row real${name:0:4}"
done
for name in THEGRE~1.EGG CRYSTA~1.EGG CASTLE~1.EGG "${shaped_rows[@]}"; do
  choose "$name" y
  path="$game_dos\\EGGS\\$name"
  # The info panel shows the path's first 45 characters.
  [ "$SHOWN" = "${path:0:45}" ] || e2e_fail "the details of $name showed the path '$SHOWN'"
  expected+="$path"$'\n'
done
e2e_wait_for "5: $game_dos\\EGGS\\${shaped_rows[1]}"
e2e_keys q
e2e_wait_for "Save this list of data files to EGGS.INI? Please press Y or N..."
e2e_keys y
e2e_wait_for "Run VORBY.EXE now? Please press Y or N..."
e2e_keys y
e2e_wait_for "[exit 0]" 60
[ -f "$game/OPENED.TXT" ] || e2e_fail "the DOS game did not run (no OPENED.TXT)"
saved="$(tail -n +5 "$game/EGGS.INI" | tr -d '\r')"
[ "$saved"$'\n' = "$expected" ] || e2e_fail "EGGS.INI holds
$saved
expected
$expected"
opened="$(tr -d '\r' <"$game/OPENED.TXT")"
expected_opened="= $game_dos\\EGGS\\THEGRE~1.EGG tailmain
= $game_dos\\EGGS\\CRYSTA~1.EGG tailcave
= $game_dos\\EGGS\\CASTLE~1.EGG tailcast$expected_shaped"
[ "$opened" = "$expected_opened" ] || e2e_fail "the DOS game opened
$opened
expected
$expected_opened"
echo "  the DOS game opened every listed file: $(wc -l <"$game/OPENED.TXT") of 5 (the names shaped like hashed names as ${shaped_rows[*]})"
echo "--- drive-relative paths (C:CAVE.EGG): the list holds the files shown, which the game opens"
# The start directory and EGGS each hold a CAVE.EGG of their own: DOS reads
# C:CAVE.EGG from the current directory, EGGS for eggsel, the start directory for the game.
rel="$E2E_SCRATCH/rel"
rel_dos="C:$(tr 'a-z/' 'A-Z\\' <<<"$rel")"
mkdir -p "$rel/EGGS"
egg_as() { cp "$E2E_SCRATCH/eggs/$1" "$2" && printf '%s' "$3" >>"$2"; }
egg_as MAIN.EGG "$rel/ROOT.EGG" tailroot
egg_as CAVE.EGG "$rel/CAVE.EGG" tailstrt
egg_as CAVE.EGG "$rel/EGGS/CAVE.EGG" taileggs
e2e_make_dos_exe "$OUT/ORACLE.COM" "$rel/VORBY.EXE"
printf 'This is the .ini file for Vorby\r\nnotice\r\n\r\n[EGGS]\r\nC:ROOT.EGG\r\n' >"$rel/EGGS.INI"
e2e_start 80 25 "$rel" "HOME='$E2E_SCRATCH/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '$EGGSEL' C:CAVE.EGG"
e2e_wait_for "Add this data file to the list? Please press Y or N..."
SHOWN="$(e2e_screen | sed -n 's/.*File:     \(C:[^ ║]*\).*/\1/p' | head -1)"
[ "$SHOWN" = "$rel_dos\\EGGS\\CAVE.EGG" ] || e2e_fail "eggsel C:CAVE.EGG showed the details of '$SHOWN'"
e2e_keys y
e2e_wait_for "2: $rel_dos\\EGGS\\CAVE.EGG"
e2e_expect_screen "P: $rel_dos\\ROOT.EGG"
e2e_quit y y
e2e_wait_for "[exit 0]" 60
saved="$(tail -n +5 "$rel/EGGS.INI" | tr -d '\r')"
[ "$saved" = "$rel_dos\\ROOT.EGG"$'\n'"$rel_dos\\EGGS\\CAVE.EGG" ] || e2e_fail "EGGS.INI holds
$saved"
opened="$(tr -d '\r' <"$rel/OPENED.TXT")"
[ "$opened" = "= $rel_dos\\ROOT.EGG tailroot"$'\n'"= $rel_dos\\EGGS\\CAVE.EGG taileggs" ] ||
  e2e_fail "the DOS game opened
$opened"
echo "  the DOS game opened the files shown: $(wc -l <"$rel/OPENED.TXT") of 2"

echo "--- the drive root as the start directory: the default entry, no '..' at C:\\, the game started there"
# A root of the game's own, made with bubblewrap: / holds the game, EGGS and
# what programs need (/usr and /etc read-only, the devices, the processes).
if ! bwrap --ro-bind / / true >/dev/null 2>&1; then
  echo "  NOTE: bubblewrap cannot run here; the start in C:\\ is not tried"
else
  groot="$E2E_SCRATCH/groot"
  mkdir -p "$groot/EGGS" "$groot/usr" "$groot/etc" "$groot/dev" "$groot/proc" "$groot/tmp" "$groot/home"
  for link in bin lib lib64 sbin; do ln -s "usr/$link" "$groot/$link"; done
  egg_as MAIN.EGG "$groot/EGGS/MAIN.EGG" tailmain
  e2e_make_dos_exe "$OUT/ORACLE.COM" "$groot/VORBY.EXE"
  e2e_start 80 25 "$E2E_SCRATCH" "bwrap --bind '$groot' / --ro-bind /usr /usr --ro-bind /etc /etc --dev-bind /dev /dev \
    --bind /proc /proc --tmpfs /tmp --bind '$E2E_SCRATCH/home' /home --ro-bind '$EGGSEL' /eggsel --setenv HOME /home \
    --setenv SDL_VIDEODRIVER dummy --setenv SDL_AUDIODRIVER dummy --chdir / /eggsel"
  e2e_wait_for "P: C:\\EGGS\\MAIN.EGG "
  [ "$(e2e_text_at 4 4 8)" = "C:\\EGGS " ] || e2e_fail "the status line: $(e2e_text_at 4 4 20)"
  e2e_keys Enter  # on "..", the first row
  waited=0
  until [ "$(e2e_text_at 4 4 4)" = "C:\\ " ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "'..' did not lead to C:\\"
  done
  [ "$(e2e_text_at 4 7 15)" = "BIN            " ] || e2e_fail "C:\\ does not list BIN first: '$(e2e_text_at 4 7 15)'"
  for row in $(seq 7 16); do
    [ "$(e2e_text_at 4 "$row" 3)" != ".. " ] || e2e_fail "C:\\ lists '..' (row $row)"
  done
  e2e_quit y y
  e2e_wait_for "[exit 0]" 60
  [ "$(tail -n +5 "$groot/EGGS.INI" | tr -d '\r')" = 'C:\EGGS\MAIN.EGG' ] || e2e_fail "C:\\EGGS.INI holds: $(cat "$groot/EGGS.INI")"
  [ "$(tr -d '\r' <"$groot/OPENED.TXT" 2>&1)" = '= C:\EGGS\MAIN.EGG tailmain' ] ||
    e2e_fail "the DOS game started in C:\\ opened: $(cat "$groot/OPENED.TXT" 2>&1)"
  echo "  started in C:\\, the list saved there, and the DOS game opened C:\\EGGS\\MAIN.EGG"
fi
echo "dosbox names e2e: ok"
