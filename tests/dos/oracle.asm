; A DOS program for the tests: it shows what a DOS program sees of a tree
; under DOSBox, for comparison with what eggsel shows of the same tree.
;   ORACLE W   walks the current directory and every directory below it (up
;              to 8 levels): for each, a line "D path" (as DOS reports the
;              current directory), then "1 name" for each name found by
;              find-first/find-next with "*" and attributes 16, then "2 name"
;              for each found with "*.EGG" and attributes 0, then "X name"
;              for a directory it could not enter.
;   ORACLE     (no argument, as a game is started) does what ORACLE O does,
;              writing to OPENED.TXT in the current directory; then the same
;              for every line of PROBE.INI, if there is one, where a line
;              "+path" creates that file instead ("= +path made"), and a line
;              "?path" waits until that file can be opened, at most a minute
;              ("= ?path there", or "! ?path 2" when it never could).
;   ORACLE O   opens each path line of EGGS.INI in the current directory (the
;              lines after the four header lines) for reading, as a game
;              does, and writes "= path tail" with the last 8 bytes of the
;              file it got, "DEV path" for a device, or "! path code" when
;              the open failed.
; All output goes to standard output, lines ended by CR LF.
        cpu 8086
        org 100h

start:  mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        cmp al, 'W'
        je do_walk
        cmp al, 'O'
        je do_open
        cmp al, 13
        jne .usage
        mov ah, 3Ch             ; no argument: create OPENED.TXT for the output
        xor cx, cx
        mov dx, str_out
        int 21h
        jc .usage
        mov [output], ax
        jmp do_open
.usage: mov ax, 4C02h
        int 21h

do_walk:
        call walk
        mov ax, 4C00h
        int 21h

; walk: the current directory, then each subdirectory. A 44-byte DTA on the stack.
walk:   push bp
        sub sp, 44
        mov bp, sp
        mov dx, str_d
        call puts
        mov ah, 47h
        xor dl, dl
        mov si, pathbuf
        int 21h
        mov dx, pathbuf
        call putline
        call set_dta
        mov dx, pat_all
        mov cx, 16
        mov bl, '1'
        call list
        mov dx, pat_egg
        xor cx, cx
        mov bl, '2'
        call list
        cmp byte [depth], 8
        jae .done
        mov dx, pat_all
        mov cx, 16
        mov ah, 4Eh
        int 21h
        jc .done
.each:  cmp byte [bp+30], '.'
        jne .enter
        cmp byte [bp+31], 0
        je .next
        cmp byte [bp+31], '.'
        jne .enter
        cmp byte [bp+32], 0
        je .next
.enter: lea dx, [bp+30]
        mov ah, 3Bh
        int 21h
        jc .cant
        inc byte [depth]
        call walk
        dec byte [depth]
        mov dx, str_up
        mov ah, 3Bh
        int 21h
        call set_dta
        jmp .next
.cant:  mov dx, str_x
        call puts
        lea dx, [bp+30]
        call putline
.next:  mov ah, 4Fh
        int 21h
        jnc .each
.done:  add sp, 44
        pop bp
        ret

set_dta:
        mov dx, bp
        mov ah, 1Ah
        int 21h
        ret

; list: find-first with the pattern at DX and attributes CX, then find-next;
; each name on a line after the character in BL and a space.
list:   mov ah, 4Eh
        int 21h
        jc .end
.one:   mov [tag], bl
        push bx
        mov dx, tag
        call puts
        lea dx, [bp+30]
        call putline
        pop bx
        mov ah, 4Fh
        int 21h
        jnc .one
.end:   ret

do_open:
        mov dx, str_ini
        mov cx, 4               ; EGGS.INI: four header lines first
        call each_line
        jnc .probe
        mov ax, 4C03h
        int 21h
.probe: mov dx, str_probe       ; PROBE.INI, when there is one: every line
        xor cx, cx
        call each_line
        mov ax, 4C00h
        int 21h

; each_line: opens the file named at DX, skips CX lines, then acts on each
; other line with open_one; carry set when the file cannot be opened.
each_line:
        push cx
        mov ax, 3D00h
        int 21h
        pop cx
        jc .ret
        mov bx, ax
        push cx
        mov ah, 3Fh
        mov cx, 40000           ; room below the stack for a long list
        mov dx, inibuf
        int 21h
        pop cx
        mov si, inibuf
        mov di, si
        add di, ax
        mov byte [di], 0
        mov ah, 3Eh
        int 21h
        jcxz .path
.hdr:   call next_line
        jz .done
        loop .hdr
.path:  call next_line
        jz .done
        call open_one
        jmp .path
.done:  clc
.ret:   ret

open_one:
        push si
        cmp byte [linebuf], 0
        je .ret
        cmp byte [linebuf], '+'
        je .make
        cmp byte [linebuf], '?'
        je .wait
        mov dx, linebuf
        mov ax, 3D00h
        int 21h
        jc .fail
        mov bx, ax
        mov ax, 4400h
        int 21h
        test dl, 80h
        jnz .dev
        mov ax, 4202h
        mov cx, 0FFFFh
        mov dx, -8
        int 21h
        mov ah, 3Fh
        mov cx, 8
        mov dx, tail
        int 21h
        mov byte [tail+8], 0
        mov si, tail                ; "= path tail"
        jmp .opened
.make:  mov dx, linebuf+1          ; "+path": create the file
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc .fail
        mov bx, ax
        mov si, str_made            ; "= +path made"
        jmp .opened
.wait:  xor ax, ax                  ; "?path": the BIOS's clock ticks, 18.2 a second
        mov es, ax
        mov di, [es:046Ch]
.again: mov dx, linebuf+1
        mov ax, 3D00h
        int 21h
        jnc .there
        mov ax, [es:046Ch]
        sub ax, di
        cmp ax, 1092                ; a minute
        jb .again
        push cs
        pop es
        mov ax, 2
        jmp .fail
.there: push cs
        pop es
        mov bx, ax
        mov si, str_there           ; "= ?path there"
.opened:
        mov ah, 3Eh
        int 21h
        mov dx, str_eq
        call puts
        mov dx, linebuf
        call puts
        mov dx, str_sp
        call puts
        mov dx, si
        call putline
        jmp .ret
.dev:   mov ah, 3Eh
        int 21h
        mov dx, str_dev
        call puts
        mov dx, linebuf
        call putline
        jmp .ret
.fail:  push ax
        mov dx, str_bang
        call puts
        mov dx, linebuf
        call puts
        mov dx, str_sp
        call puts
        pop ax
        add al, '0'
        mov [code], al
        mov dx, code
        call putline
.ret:   pop si
        ret

; puts (puts.inc): the zero-terminated text at DX to standard output; putline adds CR LF.
%include "puts.inc"
%include "next_line.inc"
putline:
        call puts
        mov dx, str_crlf
        jmp puts

str_d   db 'D ', 0
str_x   db 'X ', 0
str_eq  db '= ', 0
str_dev db 'DEV ', 0
str_bang db '! ', 0
str_sp  db ' ', 0
str_crlf db 13, 10, 0
str_up  db '..', 0
str_ini db 'EGGS.INI', 0
str_out db 'OPENED.TXT', 0
str_probe db 'PROBE.INI', 0
str_made db 'made', 0
str_there db 'there', 0
output  dw 1
pat_all db '*', 0
pat_egg db '*.EGG', 0
tag     db 0, ' ', 0
code    db 0, 0
depth   db 0
tail    times 9 db 0
pathbuf times 68 db 0
linebuf times 260 db 0
inibuf:
