#!/usr/bin/env bash
# Hostile conditions on a real terminal: signals during a question, directories
# removed under the program, permissions (as user nobody), a full file system,
# keyboard input that ends, and data-file texts holding every byte value. Each
# shows that nothing is lost: the list file is as it was or replaced whole, the
# program goes on or ends through the fatal path, and the terminal comes back.
set -u
EGGSEL_BUILT="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

# A world-readable scratch folder, so that user nobody can run the program from it.
E2E_SCRATCH="$(mktemp -d /tmp/efXXXXXX)"
chmod 755 "$E2E_SCRATCH"
EGGSEL="$E2E_SCRATCH/eggsel"
cp "$EGGSEL_BUILT" "$EGGSEL" || e2e_fail "cannot copy the program"
chmod 755 "$EGGSEL"

MOUNTED=""
cleanup() {
  e2e_stop
  if [ -n "$MOUNTED" ]; then umount "$MOUNTED" 2>/dev/null || umount -l "$MOUNTED" 2>/dev/null; fi
  e2e_cleanup
}
trap cleanup EXIT

PYTHON="$(command -v python3)" || e2e_fail "python3 is needed to write data files and read terminal output"
# The demo's EGGS listing: .. ADDONS SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG MAIN.EGG OLD.EGG


# new_game [PARENT]: a fresh copy of the demo game with its data files, in $GAME.
new_game() {
  GAME="$(mktemp -d "${1:-$E2E_SCRATCH}/gmXXXXXX")"
  chmod 755 "$GAME"
  e2e_demo_game "$GAME"
  GAME_DOS="$(e2e_dos_path "$(cd "$GAME" && pwd -P)")"
}

# Everything in the game directory: names, sizes, modes and the list file's bytes.
game_state() { (cd "$GAME" && find . -printf '%p %s %m\n' | sort && cksum EGGS.INI 2>&1); }
expect_game_unchanged() { [ "$(game_state)" = "$1" ] || e2e_fail "$2: the game directory changed
--- before
$1
--- after
$(game_state)"; }

# The terminal is in its normal mode again: default colours, cursor shown, echo on.
expect_terminal_back() {
  e2e_wait_gone "VORBY EGG SELECTOR"
  e2e_expect_equal "$(e2e_background_at 40 20)" "49" "background after the program ends"
  e2e_expect_equal "$(e2e_cursor_visible)" "1" "cursor after the program ends"
  e2e_type "echo typed-back"
  e2e_keys Enter
  e2e_wait_for "e2e$ echo typed-back"
}

expect_fatal() {
  e2e_expect_fatal "$1"
  expect_terminal_back
}

# Adds CASTLE.EGG from the start-up listing, so the list differs from the file.
add_castle() {
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_keys Down Down Down Down Enter
  e2e_wait_for "Add this data file to the list? Please press Y or N..."
  e2e_keys y
  e2e_wait_for "2: $GAME_DOS\\EGGS\\CASTLE.EGG"
}

for case in "TERM 143 save" "HUP 129 run"; do
  read -r signal status question <<<"$case"
  echo "--- SIG$signal during the $question question: status $status, list file untouched"
  new_game
  before="$(game_state)"
  e2e_run_in_shell "$GAME" "sh -c 'echo \$\$ >$E2E_SCRATCH/pid; exec $EGGSEL'"
  add_castle
  e2e_keys q
  e2e_wait_for "$E2E_QUESTION_SAVE"
  if [ "$question" = run ]; then
    e2e_keys n
    e2e_wait_for "$E2E_QUESTION_RUN"
  fi
  kill -"$signal" "$(cat "$E2E_SCRATCH/pid")" || e2e_fail "no program to send SIG$signal to"
  e2e_wait_for "[exit $status]"
  e2e_expect_equal "$(e2e_text_at 1 1 5)" "e2e\$ " "the shell's own first row after SIG$signal"
  expect_terminal_back
  expect_game_unchanged "$before" "SIG$signal during a question"
done

echo "--- the start directory removed before the start: fatal, clear message"
mkdir "$E2E_SCRATCH/gone"
e2e_run_in_shell "$E2E_SCRATCH/gone" "rmdir $E2E_SCRATCH/gone && $EGGSEL"
expect_fatal "Can't get current directory"

echo "--- the current directory removed while it is shown: the program goes on"
new_game
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
e2e_keys Down Enter
e2e_wait_for "$GAME_DOS\\EGGS\\ADDONS "
rm -rf "$GAME/EGGS/ADDONS"
e2e_keys Enter
e2e_wait_gone "$GAME_DOS\\EGGS\\ADDONS"
e2e_wait_for "$GAME_DOS\\EGGS "
e2e_expect_equal "$(e2e_text_at 4 8 5)" "SAVES" "the listing after leaving the removed directory"
# Entries that went away since the listing was made.
rm -rf "$GAME/EGGS/SAVES" "$GAME/EGGS/CAVE.EGG"
e2e_keys Down Enter
e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."
e2e_keys x
e2e_wait_for "$GAME_DOS\\EGGS "
e2e_keys Down Down Down Enter
e2e_wait_for "ERROR: Couldn't open file for reading! Hit a key..."
e2e_keys x
e2e_wait_gone "ERROR:"
e2e_quit y n
e2e_wait_for "[exit 0]"
expect_terminal_back
grep -qF "$GAME_DOS\\EGGS\\MAIN.EGG" "$GAME/EGGS.INI" ||
  e2e_fail "the list was not saved after the removals: $(cat "$GAME/EGGS.INI")"

echo "--- the start directory removed while the program runs: the save is fatal, clearly"
new_game
e2e_run_in_shell "$E2E_SCRATCH" "cd $GAME && $EGGSEL"
add_castle
rm -rf "$GAME"
e2e_keys Down Up
e2e_quit y
expect_fatal "Can't open file for writing"

echo "--- EGGS.INI is a directory: the default entry, and a save that fails whole"
new_game
rm "$GAME/EGGS.INI"
mkdir "$GAME/EGGS.INI"
echo keep >"$GAME/EGGS.INI/inside"
before="$(game_state)"
e2e_run_in_shell "$GAME" "$EGGSEL"
e2e_wait_for "P: $GAME_DOS\\EGGS\\MAIN.EGG"
e2e_quit y
expect_fatal "Can't open file for writing"
expect_game_unchanged "$before" "a save over a directory"

echo "--- a save on a full file system: the old list survives whole"
new_game
if mount -t tmpfs -o size=64k tmpfs "$GAME" 2>/dev/null; then
  MOUNTED="$GAME"
  e2e_demo_game "$GAME"
  dd if=/dev/zero of="$GAME/.filler" bs=1024 2>/dev/null
  [ "$(df --output=avail "$GAME" | tail -n 1 | tr -d ' ')" = 0 ] || e2e_fail "the file system is not full"
  limit=""
else
  echo "(no tmpfs mount here: a file size limit of 0 stands for the full disk)"
  limit="ulimit -f 0; "
fi
before="$(game_state)"
e2e_run_in_shell "$GAME" "bash -c \"${limit}exec $EGGSEL\""
add_castle
e2e_quit y
expect_fatal "Couldn't write EGGS.INI"
expect_game_unchanged "$before" "a save on a full file system"
if [ -n "$MOUNTED" ]; then
  e2e_stop  # the shell stands in the mounted directory: unmounted once it has gone
  e2e_wait_until "the small file system unmounted" umount "$MOUNTED" 2>/dev/null
  MOUNTED=""
fi

for keys in q qn; do
  echo "--- keyboard input ends during a question ('$keys' piped): fatal, list file untouched"
  new_game
  before="$(game_state)"
  # The keys come once the screen shows, and the input ends once the question shows.
  e2e_run_in_shell "$GAME" "($(e2e_gate "screen-$keys"); printf '$keys'; $(e2e_gate "question-$keys")) | $EGGSEL"
  e2e_wait_for "VORBY EGG SELECTOR"
  e2e_open_gate "screen-$keys"
  if [ "$keys" = q ]; then e2e_wait_for "$E2E_QUESTION_SAVE"; else e2e_wait_for "$E2E_QUESTION_RUN"; fi
  e2e_open_gate "question-$keys"
  e2e_wait_for "Keyboard input ended"
  [ -n "$(e2e_row_of "EGG SELECTOR FATAL ERROR:")" ] || e2e_fail "no fatal message from column 1 after the input ended"
  e2e_wait_for "[exit 1]"
  expect_terminal_back
  expect_game_unchanged "$before" "input ending during a question"
done

echo "--- keyboard input ends with no terminal at all"
new_game
before="$(game_state)"
status=0
(cd "$GAME" && printf 'q' | TERM=xterm-256color setsid -w "$EGGSEL" >"$E2E_SCRATCH/no-tty.out" 2>&1) || status=$?
e2e_expect_equal "$status" 1 "exit status without a terminal"
e2e_expect_equal "$(cat "$E2E_SCRATCH/no-tty.out")" "EGG SELECTOR FATAL ERROR:
Keyboard input ended

Hit a key..." "what is written without a terminal"
expect_game_unchanged "$before" "input ending without a terminal"

echo "--- permissions, as user nobody"
as_nobody=""
if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
  as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
elif runuser -u nobody -- true 2>/dev/null; then
  as_nobody="runuser -u nobody --"
fi
if [ -z "$as_nobody" ]; then
  echo "SKIP: permissions: cannot run the program as user nobody here (neither setpriv nor runuser works)"
else
  : >"$E2E_SCRATCH/probe"
  chmod 0000 "$E2E_SCRATCH/probe"
  if $as_nobody cat "$E2E_SCRATCH/probe" 2>/dev/null; then
    echo "SKIP: permissions: user nobody is not held back by permissions here"
    as_nobody=""
  fi
fi
if [ -n "$as_nobody" ]; then
  echo "--- a directory without read permission, one that cannot be entered, an unreadable data file"
  new_game
  mkdir "$GAME/EGGS/NOREAD" "$GAME/EGGS/NOENTER"
  cp "$GAME/EGGS/CAVE.EGG" "$GAME/EGGS/NOREAD/"
  cp "$GAME/EGGS/CASTLE.EGG" "$GAME/EGGS/LOCKED.EGG"
  chown -R nobody:nogroup "$GAME"
  chown root:root "$GAME/EGGS/NOREAD" "$GAME/EGGS/NOENTER" "$GAME/EGGS/LOCKED.EGG"
  chmod 0711 "$GAME/EGGS/NOREAD"
  chmod 0744 "$GAME/EGGS/NOENTER"
  chmod 0000 "$GAME/EGGS/LOCKED.EGG"
  # Listing: .. ADDONS NOENTER NOREAD SAVES BROKEN.EGG CASTLE.EGG CAVE.EGG LOCKED.EGG MAIN.EGG OLD.EGG
  e2e_run_in_shell "$GAME" "$as_nobody $EGGSEL"
  e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  e2e_keys Down Down Enter
  e2e_wait_for "ERROR: Can't change to that directory! Hit a key..."
  e2e_keys x
  e2e_wait_for "$GAME_DOS\\EGGS "
  e2e_keys Down Enter
  e2e_wait_for "$GAME_DOS\\EGGS\\NOREAD "
  e2e_expect_equal "$(e2e_text_at 4 7 15)" "..             " "an unreadable directory lists the way back"
  e2e_expect_equal "$(e2e_text_at 4 8 15)" "               " "an unreadable directory lists nothing more"
  e2e_keys Enter
  e2e_wait_for "$GAME_DOS\\EGGS "
  e2e_keys Down Down Down Down Down Down Down Down Enter
  e2e_wait_for "ERROR: Couldn't open file for reading! Hit a key..."
  e2e_keys x
  e2e_wait_gone "ERROR:"
  e2e_quit_answering_no
  expect_terminal_back

  for owner in nobody root; do
    echo "--- an unreadable EGGS.INI, the game directory owned by $owner"
    new_game
    printf 'This is the .ini file for Vorby\r\nmine\r\n\r\n[EGGS]\r\nEGGS\\CASTLE.EGG\r\n' >"$GAME/EGGS.INI"
    chown -R "$owner" "$GAME"
    chown root:root "$GAME/EGGS.INI"
    chmod 0000 "$GAME/EGGS.INI"
    before="$(game_state)"
    e2e_run_in_shell "$GAME" "$as_nobody $EGGSEL"
    # Unreadable counts as missing: the default entry, not the file's CASTLE.EGG.
    e2e_wait_for "P: $GAME_DOS\\EGGS\\MAIN.EGG"
    e2e_keys q
    e2e_wait_for "$E2E_QUESTION_SAVE"
    if [ "$owner" = nobody ]; then
      e2e_keys n
      e2e_wait_for "$E2E_QUESTION_RUN"
      e2e_keys n
      e2e_wait_for "[exit 0]"
      expect_terminal_back
    else
      e2e_keys y
      expect_fatal "Can't open file for writing"
    fi
    expect_game_unchanged "$before" "an unreadable list file, directory owned by $owner"
  done
fi

# Data files whose titles and authors hold every byte value from 1 to 255.
echo "--- titles and authors with every byte: glyphs only, no control reaches the terminal"
write_hostile_eggs() {
  "$PYTHON" - "$1" <<'EOF'
import struct, sys
every = bytes(range(1, 256))
for n in range(3):
    title, author = every[90 * n:90 * n + 45], every[90 * n + 45:90 * n + 90]
    info = bytes([5, 0, 0, 0])  # version 5, no episodes
    for text in (title, author):
        info += struct.pack(">h", len(text)) + bytes((b + 0x2A) % 256 for b in text)
    info += bytes([0])  # secondary
    data = struct.pack(">h", 1) + b"Z" + struct.pack(">h", 1) + struct.pack("<i", 0) + info
    open(f"{sys.argv[1]}/B{n + 1}.EGG", "wb").write(data)
EOF
}

# check_terminal_output FILE UTF8|C: every escape sequence is one of the usual
# ones (colours, cursor, erasing, modes, character sets), no other control byte,
# no C1 control (raw, or encoded in UTF-8), and in the C locale no byte above 127.
check_terminal_output() {
  "$PYTHON" - "$1" "$2" <<'EOF'
import re, sys
data, mode = open(sys.argv[1], "rb").read(), sys.argv[2]
usual = re.compile(rb"\x1b(\[[0-9;?]*[mHfABCDGdJKX@PLMhlrb]|[()][0B]|[=>78])")
controls = set(range(32)) - {8, 9, 10, 13, 14, 15, 27}  # 14 and 15 shift the line-drawing set
problems = []
i = 0
while i < len(data):
    b = data[i]
    if b == 27:
        m = usual.match(data, i)
        if not m:
            problems.append(f"unusual escape sequence at {i}: {data[i:i + 12]!r}")
            i += 1
            continue
        i = m.end()
        continue
    if b in controls or b == 127:
        problems.append(f"control byte {b} at {i}")
    i += 1
if mode == "UTF8":
    try:
        text = data.decode("utf-8")
        problems += [f"C1 control U+{ord(c):04X}" for c in text if 0x80 <= ord(c) <= 0x9F]
    except UnicodeDecodeError as e:
        problems.append(f"not UTF-8: {e}")
else:
    problems += [f"byte {b} above 127 at {i}" for i, b in enumerate(data) if b > 127]
if not data:
    problems.append("nothing was captured")
for p in problems[:20]:
    print(p)
sys.exit(1 if problems else 0)
EOF
}

# expect_glyphs ROW LABEL FIRST COUNT: the info panel row shows LABEL and the
# code page 437 glyphs of the bytes FIRST .. FIRST+COUNT-1.
expect_glyphs() {
  local shown
  shown="$(e2e_row "$1")"
  "$PYTHON" - "$shown" "$2" "$3" "$4" <<'EOF' || e2e_fail "row $1 does not show the glyphs of bytes $3 on"
import sys
shown, label, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
pictures = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
def glyph(b):
    if 1 <= b <= 31: return pictures[b - 1]
    if b == 127: return "⌂"
    return bytes([b]).decode("cp437")
want = label + "".join(glyph(b) for b in range(first, first + count))
got = shown[23:23 + len(want)]
if got != want:
    print(f"want {want!r}\n got {got!r}")
    sys.exit(1)
EOF
}

for locale in UTF8 C; do
  new_game
  write_hostile_eggs "$GAME/EGGS"
  out="$E2E_SCRATCH/terminal-$locale.out"
  command="$EGGSEL"
  [ "$locale" = C ] && command="LC_ALL=C LANG=C $EGGSEL"
  # The program starts once everything the pane shows goes to the file too.
  e2e_start 80 25 "$GAME" "$(e2e_gate "piped-$locale"); $command"
  e2e_tmux pipe-pane -o -t "$E2E_SESSION" "cat >$out" || e2e_fail "pipe-pane"
  e2e_open_gate "piped-$locale"
  e2e_wait_for "VORBY EGG SELECTOR" 15
  # Listing: .. ADDONS SAVES B1.EGG B2.EGG B3.EGG ...
  e2e_keys Down Down
  for n in 1 2 3; do
    e2e_keys Down Enter
    e2e_wait_for "Add this data file to the list? Please press Y or N..."
    if [ "$locale" = UTF8 ]; then
      first=$((90 * (n - 1) + 1))
      author_count=45
      [ "$n" = 3 ] && author_count=30
      expect_glyphs 11 "Title:    " "$first" 45
      expect_glyphs 12 "Author:   " $((first + 45)) "$author_count"
    fi
    e2e_keys n
    e2e_wait_for "Welcome to the Vorby Egg Selector v1.2!"
  done
  e2e_quit_answering_no
  # Everything up to the program's end is in the file once the shell's line after it is.
  e2e_wait_until "the terminal's output in $out" grep -qaF "[exit 0]" "$out"
  e2e_tmux pipe-pane -t "$E2E_SESSION"
  check_terminal_output "$out" "$locale" || e2e_fail "the terminal received more than glyphs ($locale locale)"
done

echo "1 passed, 0 failed"
