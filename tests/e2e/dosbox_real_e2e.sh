#!/usr/bin/env bash
# One real run under Debian's DOSBox, headless: a tiny DOS program, written
# here byte by byte, is started through the hand-over and creates "OK.TXT" in
# the start directory. Skipped (status 77) where DOSBox is not installed.
set -u
EGGSEL="$(realpath "$1")"
source "$(dirname "$0")/lib.sh"

# A DOS game runs in bubblewrap's sandbox, or without one under Landlock;
# where neither can be had it is not started at all.
if ! e2e_sandbox_works && ! e2e_landlock_works; then
  echo "SKIP: neither a bubblewrap sandbox nor Landlock 3 can be had here, so no DOS game is started"
  exit 77
fi

if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIP: dosbox is not installed (Debian package 'dosbox'; .ci/run installs it)"
  exit 77
fi

# 8.3 names throughout; "%" and "$(...)" check that DOSBox's shell and ours
# take the start directory literally.
E2E_SCRATCH="$(mktemp -d /tmp/edbXXXXX)"
game="$E2E_SCRATCH/it's\$(x)/50%"
mkdir -p "$game/EGGS"

# An MZ executable: a 32-byte header (61 bytes in 1 page, no relocations,
# 2 header paragraphs, 32 more paragraphs for the stack at SS:SP 0000:0100,
# entry CS:IP 0000:0000), then the code:
#   push cs / pop ds           DS:DX must address the name
#   mov ah,3Ch / xor cx,cx / mov dx,0016h / int 21h     create "OK.TXT"
#   mov bx,ax / mov ah,3Eh / int 21h                    close it
#   mov ax,4C00h / int 21h                              exit
#   "OK.TXT",0                                          at offset 16h
printf 'MZ\x3d\x00\x01\x00\x00\x00\x02\x00\x20\x00\xff\xff\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x00' >"$game/vorby.exe"
printf '\x0e\x1f\xb4\x3c\x31\xc9\xba\x16\x00\xcd\x21\x89\xc3\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21OK.TXT\x00' >>"$game/vorby.exe"
[ "$(stat -c %s "$game/vorby.exe")" -eq 61 ] || e2e_fail "the DOS program is not 61 bytes long"

# DOSBox writes its configuration under HOME: a scratch one, never the user's.
mkdir -p "$E2E_SCRATCH/home"
output="$(cd "$game" && printf 'qny' |
  HOME="$E2E_SCRATCH/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$EGGSEL" 2>&1)"
status=$?
[ "$status" -ne 124 ] || e2e_fail "DOSBox did not exit within 60 seconds"
[ "$status" -eq 0 ] || e2e_fail "exit status $status, expected DOSBox's 0; output:
$output"
[ -f "$game/OK.TXT" ] || e2e_fail "the DOS program did not create OK.TXT in the start directory; output:
$output"
echo "dosbox real run: ok (OK.TXT created by the DOS program under DOSBox)"
