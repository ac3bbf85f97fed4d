# Helpers for end-to-end tests: run a program in a detached tmux session on a
# private socket (never a user's tmux), type at it and read its screen.
# Source this file; each test script receives the path of the built eggsel as $1.

# The tmux server's socket lies in a directory of this test's own, removed at
# exit with it (tmux leaves the socket file behind when its server ends).
E2E_SOCKET_DIR="$(mktemp -d /tmp/eggsel-e2e-tmux.XXXXXX)"
E2E_SOCKET="$E2E_SOCKET_DIR/socket"
E2E_SESSION="e2e"
E2E_TIMEOUT="${E2E_TIMEOUT:-10}"
E2E_SCRATCH=""
# The demo game, and the tool that writes its data files (built beside the program under test).
E2E_DEMO="$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../demo")"
E2E_MAKE_EGGS="$(dirname "$(realpath "${1:-.}")")/make_demo_eggs"

e2e_tmux() { tmux -S "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_SOCKET_DIR"
  if [ -n "$E2E_SCRATCH" ]; then rm -rf "$E2E_SCRATCH"; fi
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  if e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "--- screen ---" >&2
    e2e_tmux capture-pane -p -t "$E2E_SESSION" >&2 || true
    echo "--------------" >&2
  fi
  exit 1
}

# e2e_scratch_copy DIR: copies DIR into a scratch folder removed at exit; the copy's path goes in $E2E_COPY.
e2e_scratch_copy() {
  [ -n "$E2E_SCRATCH" ] || E2E_SCRATCH="$(mktemp -d /tmp/e2XXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
  cp -r "$1" "$E2E_SCRATCH/" || e2e_fail "cannot copy $1"
  E2E_COPY="$E2E_SCRATCH/$(basename "$1")"
}

# e2e_demo_game [DIR]: the demo game with its data files written, copied into
# DIR, or into a new folder of the scratch folder (removed at exit); its path
# goes in $E2E_GAME.
e2e_demo_game() {
  local dir="${1:-}"
  if [ -z "$dir" ]; then
    [ -n "$E2E_SCRATCH" ] || E2E_SCRATCH="$(mktemp -d /tmp/e2XXXXXX)"  # an 8.3 name: its DOS path is its path upper-cased
    dir="$(mktemp -d "$E2E_SCRATCH/gXXX")"  # a short name: the info panel shows paths of at most 45 characters whole
  fi
  mkdir -p "$dir" && cp -r "$E2E_DEMO/." "$dir/" || e2e_fail "cannot copy the demo into $dir"
  "$E2E_MAKE_EGGS" "$dir/EGGS" >/dev/null || e2e_fail "make_demo_eggs"
  E2E_GAME="$dir"
}

# e2e_start COLUMNS ROWS DIR COMMAND: runs COMMAND (a shell command line) in DIR
# in a fresh session of the given size, in a UTF-8 locale. The pane's TERM is
# the one tmux gives its windows (tmux-256color here: 256 colours, no repeat),
# whatever TERM the session is started with; a test that wants another
# description sets TERM on the command it types. When the command ends,
# "[exit N]" shows and the pane stays open.
e2e_start() {
  local columns="$1" rows="$2" dir="$3" command="$4"
  e2e_stop
  # A server that is still shutting down refuses new sessions for a moment.
  local tries=0
  until e2e_tmux new-session -d -s "$E2E_SESSION" -x "$columns" -y "$rows" -c "$dir" \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    "$command; echo \"[exit \$?]\"; exec sleep 3600" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || e2e_fail "tmux could not start"
    sleep 0.2
  done
  e2e_tmux set-option -t "$E2E_SESSION" -g status off >/dev/null
  e2e_tmux resize-window -t "$E2E_SESSION" -x "$columns" -y "$rows" >/dev/null 2>&1 || true
}

# e2e_shell COLUMNS ROWS DIR: an interactive bash with the prompt "e2e$ ".
e2e_shell() {
  e2e_start "$1" "$2" "$3" "PS1='e2e\$ ' bash --norc --noprofile -i"
  e2e_wait_for 'e2e$'
}

# e2e_type_command COMMAND: types COMMAND at the shell and Enter; "[exit N]" shows when it ends.
e2e_type_command() {
  e2e_type "$1; echo \"[exit \$?]\""
  e2e_keys Enter
}

# e2e_run_in_shell DIR COMMAND: an 80 x 25 interactive shell in DIR, COMMAND typed at it.
e2e_run_in_shell() {
  e2e_shell 80 25 "$1"
  e2e_type_command "$2"
}

e2e_resize() { e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2" >/dev/null || e2e_fail "resize to $1x$2"; }

# e2e_keys KEY...: tmux key names (Up, Enter, Escape, C-c) or literal text.
e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# e2e_type TEXT: the text exactly as given, no key names.
e2e_type() { e2e_tmux send-keys -t "$E2E_SESSION" -l "$1"; }

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# The screen with its colours and attributes as escape sequences.
e2e_screen_colours() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

# Row N (1-based) of the screen.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# The number of the first row that is exactly TEXT (from column 1), or nothing.
e2e_row_of() { e2e_screen | grep -nxF -- "$1" | head -n 1 | cut -d: -f1; }

# e2e_text_at COLUMN ROW LENGTH: LENGTH characters of the screen from that cell.
e2e_text_at() {
  local LC_ALL=C.UTF-8 line
  line="$(e2e_row "$2")"
  printf '%s' "${line:$(($1 - 1)):$3}"
}

# e2e_wait_for TEXT [SECONDS]: waits until the screen shows TEXT, or fails with the screen.
e2e_wait_for() {
  local text="$1" limit="${2:-$E2E_TIMEOUT}" waited=0
  while ! e2e_screen | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((limit * 10)) ] || e2e_fail "the screen never showed: $text"
  done
}

# e2e_wait_background COLUMN ROW COLOUR: waits until that cell's background is
# COLOUR (an SGR number such as 46), or fails with the screen.
e2e_wait_background() {
  local waited=0
  while [ "$(e2e_background_at "$1" "$2")" != "$3" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "the cell at $1,$2 never had background $3"
  done
}

# e2e_wait_gone TEXT [SECONDS]: waits until the screen no longer shows TEXT.
e2e_wait_gone() {
  local text="$1" limit="${2:-$E2E_TIMEOUT}" waited=0
  while e2e_screen | grep -qF -- "$text"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((limit * 10)) ] || e2e_fail "the screen still shows: $text"
  done
}

e2e_expect_screen() { e2e_screen | grep -qF -- "$1" || e2e_fail "expected on screen: $1"; }

# e2e_wait_until WHAT COMMAND...: runs COMMAND every tenth of a second until it
# succeeds, or fails saying WHAT never came after E2E_TIMEOUT seconds. A test
# waits so for a state it can see, never for a fixed time.
e2e_wait_until() {
  local what="$1" waited=0
  shift
  until "$@"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || e2e_fail "never came: $what"
  done
}

# e2e_highlighted: the name on the file panel's highlighted row (its cyan
# background, 46), or nothing when no row is highlighted.
e2e_highlighted() {
  local row
  for row in $(seq 7 16); do
    if [ "$(e2e_background_at 4 "$row")" = 46 ]; then
      e2e_text_at 4 "$row" 15 | sed 's/ *$//'
      return
    fi
  done
}

# e2e_program_pid: the process id of the program under test running in the
# pane (the newest one of that name on the pane's terminal), or nothing.
e2e_program_pid() {
  local tty
  tty="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')"
  ps -t "${tty#/dev/}" -o pid=,comm= | awk -v name="$(basename "$EGGSEL" | cut -c1-15)" '$2 == name {pid = $1} END {print pid}'
}

# The number of the system call NAME (ppoll, flock) as /proc/PID/syscall gives it here.
e2e_syscall_number() { printf '#include <sys/syscall.h>\nSYS_%s\n' "$1" | cpp -P | tail -n 1; }
E2E_SYS_PPOLL="$(e2e_syscall_number ppoll)"

# e2e_keys_all_read PID: true when that program waits for a key (blocked in
# ppoll, the keyboard's one wait, with no time limit: not the brief wait for the
# rest of a sequence after an Escape) and the pane's terminal holds no byte it
# has not read: every key typed so far has been read and acted on. (The question
# to tmux comes first: it has written the keys typed before it answers.)
e2e_keys_all_read() {
  local tty
  tty="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')" || return 1
  # /proc/PID/syscall: the call's number, then its arguments; ppoll's third is its time limit.
  [ "$(cut -d' ' -f1,4 "/proc/$1/syscall" 2>/dev/null)" = "$E2E_SYS_PPOLL 0x0" ] || return 1
  [ "$(python3 -c 'import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0])' "$tty")" = 0 ]
}

# e2e_wait_keys_read: waits until the program in the pane has read and acted on
# every key typed so far and waits for the next: what the keys did (or did not
# do) then shows. The check that a key did nothing comes after this. After a
# lone Escape the program waits briefly for the rest of a sequence, and a key
# typed then joins it (as Alt and that key): to type Escape alone, wait for this
# after it.
e2e_wait_keys_read() {
  local pid
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no $(basename "$EGGSEL") runs in the pane"
  e2e_wait_until "the program read every key typed and waits for the next" e2e_keys_all_read "$pid"
}

# e2e_gate NAME: shell text that waits until e2e_open_gate NAME (or until the
# test's scratch folder is gone), for a command that must not go on before the
# test has seen something, such as keys piped in after the first screen.
e2e_gate() {
  [ -n "$E2E_SCRATCH" ] || E2E_SCRATCH="$(mktemp -d /tmp/e2XXXXXX)"
  printf "until [ -e '%s/gate-%s' ] || [ ! -d '%s' ]; do sleep 0.1; done" "$E2E_SCRATCH" "$1" "$E2E_SCRATCH"
}
e2e_open_gate() { touch "$E2E_SCRATCH/gate-$1"; }

E2E_QUESTION_SAVE="Save this list of data files to EGGS.INI? Please press Y or N..."
E2E_QUESTION_RUN="Run VORBY.EXE now? Please press Y or N..."

# e2e_expect_fatal MESSAGE: the fatal path shows MESSAGE under its heading from
# column 1; a key then ends the program with status 1.
e2e_expect_fatal() {
  e2e_wait_for "$1"
  local row
  row="$(e2e_row_of "EGG SELECTOR FATAL ERROR:")"
  [ -n "$row" ] || e2e_fail "no fatal message from column 1"
  e2e_expect_equal "$(e2e_row $((row + 1)))" "$1" "the fatal message"
  e2e_expect_screen "Hit a key..."
  e2e_keys x
  e2e_wait_for "[exit 1]"
}

# e2e_quit SAVE [RUN]: ends the main loop with q and answers the closing
# questions: SAVE (a key: y or n) to saving the list, then, when given, RUN to
# running the game. What follows the last answer is the caller's to check.
e2e_quit() {
  e2e_keys q
  e2e_wait_for "$E2E_QUESTION_SAVE"
  e2e_keys "$1"
  [ -n "${2:-}" ] || return 0
  e2e_wait_for "$E2E_QUESTION_RUN"
  e2e_keys "$2"
}

# e2e_quit_answering_no: ends the program with q and answers N to both closing
# questions (started with e2e_start: "[exit 0]" then shows).
e2e_quit_answering_no() {
  e2e_quit n n
  e2e_wait_for "[exit 0]"
}

# e2e_expect_equal ACTUAL EXPECTED WHAT: fails, saying WHAT, unless the two are equal.
e2e_expect_equal() { [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$(printf '%q' "$1")'"; }

# e2e_dos_path LINUX_PATH: the path as the program shows it (C:, backslashes, upper case).
e2e_dos_path() { printf 'C:%s' "$1" | tr 'a-z/' 'A-Z\\'; }

e2e_stop() { e2e_tmux kill-server 2>/dev/null || true; }

# e2e_row_colours ROW: the SGR text and background codes in force at each cell
# of that row, one line "FG BG" per column, as many as the window is wide
# ("97" bright white, "91" light red, "39"/"49" the terminal's defaults,
# "38;5;N"/"48;5;N" 256-colour ones; "41" red, "46" cyan).
# tmux's capture gives no colours for cells that were only erased (a line
# cleared with the background colour and never written): such cells report the
# colour in force at the end of the text before them.
e2e_row_colours() {
  local want_row="$1" fg="39" bg="49" row=0 line i ch params column=0 p width
  local LC_ALL=C.UTF-8
  width="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_width}')"
  while IFS= read -r line; do
    row=$((row + 1))
    i=0
    while [ "$i" -lt "${#line}" ]; do
      ch="${line:i:1}"
      if [ "$ch" = $'\e' ] && [ "${line:i+1:1}" = "[" ]; then
        params="${line:i+2}"
        params="${params%%m*}"
        i=$((i + 3 + ${#params}))
        local -a codes
        IFS=';' read -r -a codes <<<"$params"
        [ "${#codes[@]}" -gt 0 ] || codes=(0)
        local k=0
        while [ "$k" -lt "${#codes[@]}" ]; do
          p="${codes[k]}"
          case "$p" in
            "" | 0) fg="39"; bg="49" ;;
            49) bg="49" ;;
            39) fg="39" ;;
            4[0-7] | 10[0-7]) bg="$p" ;;
            3[0-7] | 9[0-7]) fg="$p" ;;
            48) bg="48;${codes[k + 1]};${codes[k + 2]}"; k=$((k + 2)) ;;
            38) fg="38;${codes[k + 1]};${codes[k + 2]}"; k=$((k + 2)) ;;
          esac
          k=$((k + 1))
        done
        continue
      fi
      if [ "$row" -eq "$want_row" ]; then
        column=$((column + 1))
        echo "$fg $bg"
      fi
      i=$((i + 1))
    done
    if [ "$row" -eq "$want_row" ]; then
      # Past the end of the captured line: still the colours in force.
      while [ "$column" -lt "$width" ]; do
        column=$((column + 1))
        echo "$fg $bg"
      done
      return 0
    fi
  done < <(e2e_tmux capture-pane -p -e -N -t "$E2E_SESSION")
}

# e2e_colours_at COLUMN ROW: "FG BG" at that cell, as e2e_row_colours gives them.
e2e_colours_at() {
  local colours
  colours="$(e2e_row_colours "$2" | sed -n "${1}p")"
  echo "${colours:-none none}"
}

# e2e_row_backgrounds ROW FROM TO: the background codes of columns FROM to TO
# of that row, one per column, joined by spaces.
e2e_row_backgrounds() { e2e_row_colours "$1" | sed -n "${2},${3}p" | cut -d' ' -f2- | tr '\n' ' ' | sed 's/ $//'; }

# e2e_expect_row_background ROW FROM TO CODE WHAT: every cell of columns FROM
# to TO of that row has the background CODE, or the test fails.
e2e_expect_row_background() {
  local want="" column
  for ((column = $2; column <= $3; column++)); do want+="$4 "; done
  e2e_expect_equal "$(e2e_row_backgrounds "$1" "$2" "$3")" "${want% }" "$5 (row $1, columns $2 to $3)"
}

e2e_background_at() { local c; c="$(e2e_colours_at "$1" "$2")"; echo "${c#* }"; }
e2e_foreground_at() { local c; c="$(e2e_colours_at "$1" "$2")"; echo "${c% *}"; }

# e2e_cursor_visible: prints 1 when the terminal shows its cursor, 0 when hidden.
e2e_cursor_visible() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}'; }

# DOS programs for the runs under DOSBox: tests/dos/oracle.asm (see there).
# e2e_sandbox_works [AS...]: true when bubblewrap can make the game's sandbox
# here, run as the command AS (e.g. setpriv ...) says: not in a chroot, where
# user namespaces are refused, nor where the system keeps ordinary users from
# making them.
e2e_sandbox_works() {
  "$@" bwrap --unshare-all --unshare-user --die-with-parent --ro-bind / / true >/dev/null 2>&1
}

# e2e_landlock_works: the kernel offers Landlock of version 3 (Linux 6.2) or
# later, which a game run without a sandbox needs; without it such a game is
# not started (Debian 12's own kernel, 6.1, offers version 2).
e2e_landlock_works() {
  python3 -c 'import ctypes, sys
version = ctypes.CDLL(None, use_errno=True).syscall(444, None, 0, 1)  # landlock_create_ruleset: its version
sys.exit(0 if version >= 3 else 1)'
}

# e2e_assemble_oracle COM: assembles it into COM, with nasm.
e2e_assemble_oracle() {
  nasm -f bin -i "$(dirname "${BASH_SOURCE[0]}")/../dos/" -o "$1" "$(dirname "${BASH_SOURCE[0]}")/../dos/oracle.asm" || e2e_fail "nasm could not assemble the DOS program"
}
# e2e_make_dos_exe COM EXE: the same program as an MZ executable that loads like
# a .COM (code at CS:100h with CS = DS = SS = the PSP), as a DOS game is.
e2e_make_dos_exe() {
  local size=$(($(stat -c %s "$1") + 32)) word
  {
    printf 'MZ'
    for word in $((size % 512)) $(((size + 511) / 512)) 0 2 0x1000 0xFFFF 0xFFF0 0xFFFE 0 0x100 0xFFF0 0x1C 0 0 0; do
      printf "\\x$(printf %02x $((word & 255)))\\x$(printf %02x $((word >> 8 & 255)))"
    done
    cat "$1"
  } >"$2"
}

# e2e_cells: the screen cell by cell from capture-pane -e, one line a row: each
# cell's character, background and (for a cell that is not blank) its text
# colour and attributes; then whether the cursor shows. Two screens that look
# the same give the same text.
E2E_CELLS_PY="$(cat <<'EOF'
import re, sys
for row, line in enumerate(sys.stdin.read().split("\n")):
    state, cells = {"fg": "39", "bg": "49", "attrs": ""}, []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            codes = part[2:-1].split(";") if part[2:-1] else ["0"]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == "0":
                    state = {"fg": "39", "bg": "49", "attrs": ""}
                elif c in ("38", "48"):
                    state["fg" if c == "38" else "bg"] = ";".join(codes[i:i + 3])
                    i += 2
                elif c.startswith(("3", "9")):
                    state["fg"] = c
                elif c.startswith(("4", "10")):
                    state["bg"] = c
                else:
                    state["attrs"] += c
                i += 1
            continue
        for ch in part:
            look = (ch, state["bg"]) if ch == " " else (ch, state["fg"], state["bg"], state["attrs"])
            cells.append("/".join(look))
    print(row + 1, " ".join(cells))
EOF
)"
e2e_cells() {
  e2e_screen_colours | python3 -c "$E2E_CELLS_PY"
  echo "cursor $(e2e_cursor_visible)"
}

# e2e_listener FILE: a listener on 127.0.0.1 that a game must never reach: it
# counts connections until the file FILE.stop appears, then writes "connected"
# or "none" to FILE. Its port is in FILE.port once it listens (waited for
# here); its process id goes in $E2E_LISTENER_PID.
e2e_listener() {
  rm -f "$1" "$1.port" "$1.stop"
  python3 - "$1" <<'PY' &
import os, socket, sys
out = sys.argv[1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(5)
s.settimeout(0.2)
open(out + ".port", "w").write(str(s.getsockname()[1]))
got = "none"
while not os.path.exists(out + ".stop"):
    try:
        s.accept()
        got = "connected"
    except socket.timeout:
        pass
open(out, "w").write(got)
PY
  E2E_LISTENER_PID=$!
  e2e_wait_until "the listener's port" test -s "$1.port"
}
