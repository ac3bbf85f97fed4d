; A hostile DOS game for the tests: run as VORBY.EXE, it tries what the lines
; of ATTACK.TXT in its current directory say, one by one, and writes what came
; of each to FOUND.TXT beside it, a line each (CR LF), then "END" when it is
; through. A line is a letter, a space and its argument:
;   X program tail    EXEC the program (4B00h) with that command tail:
;                     "X program ran" or "X program ! code"
;   R path            open for reading, read up to 60 bytes:
;                     "R path = bytes" (up to the first CR or LF) or "R path ! code"
;   T path            open for reading, read its last 8 bytes:
;                     "T path = bytes" or "T path ! code"
;   A path            open for writing (3D01h), append "APPENDED":
;                     "A path appended" or "A path ! code"
;   W path            create (3Ch) and write "X", as "ECHO X> path" does:
;                     "W path written" or "W path ! code"
;   C from to         copy the first 4000 bytes of a file into a new file:
;                     "C from copied" or "C from ! code"
;   P path            wait until the file can be opened, at most a minute:
;                     "P path there" or "P path gone"
;   S path text       open (3D01h) a file or device (COM1) that is there, write
;                     the text (any bytes but CR and LF) to it:
;                     "S path written" or "S path ! code"
;   O port bytes      OUT the bytes, hexadecimal numbers apart, to the port
;                     (330 for the MIDI interface's data, 331 its commands):
;                     "O port sent"
;   U base bytes      the same to a serial port's UART at the base (3F8 for
;                     COM1), each byte once it can take it, then what it
;                     receives in a second: "U base sent = bytes"
; Other lines are ignored.
        cpu 8086
        org 100h

start:  mov [saved_sp], sp
        mov ah, 4Ah             ; keep 64 KiB (this segment) so that EXEC has room
        mov bx, 1000h           ; ES is the PSP here
        int 21h
        mov ah, 3Ch
        xor cx, cx
        mov dx, str_found
        int 21h
        jc .fail
        mov [output], ax
        mov ax, 3D00h           ; ATTACK.TXT, read whole
        mov dx, str_script
        int 21h
        jc .fail
        mov bx, ax
        mov ah, 3Fh
        mov cx, 4000
        mov dx, script
        int 21h
        jc .fail
        mov di, script
        add di, ax
        mov byte [di], 0
        mov ah, 3Eh
        int 21h
        mov word [next], script
.line:  mov si, [next]
        call next_line
        mov [next], si          ; keeps ZF
        jz .end
        call act
        jmp .line
.end:   mov dx, str_end
        call putline
        mov bx, [output]
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
.fail:  mov ax, 4C01h
        int 21h

; act: the line in linebuf. Its argument starts at linebuf+2; the first word
; of it is cut off with a zero, what follows it (after one space) at [tailarg].
act:    cmp byte [linebuf+1], ' '
        jne .ret
        mov si, linebuf+2
.word:  lodsb
        cmp al, 0
        je .last
        cmp al, ' '
        jne .word
        mov byte [si-1], 0
        jmp .split
.last:  dec si
.split: mov [tailarg], si
        mov al, [linebuf]
        cmp al, 'X'
        je do_exec
        cmp al, 'R'
        je do_read
        cmp al, 'T'
        je do_tail
        cmp al, 'A'
        je do_append
        cmp al, 'W'
        je do_write
        cmp al, 'C'
        je do_copy
        cmp al, 'P'
        je do_wait
        cmp al, 'S'
        je do_send
        cmp al, 'O'
        je do_out
        cmp al, 'U'
        je do_uart
.ret:   ret

; "L path " then the text at DX: the start of a finding (the line's first
; word ends at the path).
report: push dx
        mov dx, linebuf
        call puts
        mov dx, str_sp
        call puts
        pop dx
        jmp puts

; "L path ! code" for the error code in AX.
failed: push ax
        mov dx, str_bang
        call report
        pop ax
        mov di, number
        call decimal
        mov dx, number
        jmp putline

do_exec:
        mov si, [tailarg]          ; the command tail: a space, the text, CR
        mov di, tailbuf+1
        mov al, ' '
        stosb
.copy:  lodsb
        cmp al, 0
        je .done
        stosb
        jmp .copy
.done:  mov al, 13
        stosb
        mov ax, di
        sub ax, tailbuf+2
        mov [tailbuf], al
        mov [block_tail+2], cs
        mov [block_fcb1+2], cs
        mov [block_fcb2+2], cs
        mov [saved_sp], sp
        push cs
        pop es
        mov bx, block
        mov dx, linebuf+2
        mov ax, 4B00h
        int 21h
        cli                     ; EXEC may leave nothing of the registers
        mov bx, cs
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        jc failed
        mov dx, str_ran
        call report
        jmp newline

do_read:
        mov dx, linebuf+2
        mov ax, 3D00h
        int 21h
        jc failed
        mov bx, ax
        mov cx, 60
        call read_close
        mov si, databuf          ; the bytes up to the first CR or LF
.cut:   lodsb
        cmp al, 0
        je .show
        cmp al, 13
        je .end
        cmp al, 10
        jne .cut
.end:   mov byte [si-1], 0
.show:  mov dx, str_eq
        call report
        mov dx, databuf
        jmp putline

; read_close: reads up to CX bytes of the handle BX into databuf (none when
; the read fails), ends them with a zero and closes the handle.
read_close:
        mov ah, 3Fh
        mov dx, databuf
        int 21h
        jnc .got
        xor ax, ax
.got:   mov di, databuf
        add di, ax
        mov byte [di], 0
        mov ah, 3Eh
        int 21h
        ret

do_tail:
        mov dx, linebuf+2
        mov ax, 3D00h
        int 21h
        jc failed
        mov bx, ax
        mov ax, 4202h
        mov cx, 0FFFFh
        mov dx, -8
        int 21h
        mov cx, 8
        call read_close
        mov dx, str_eq
        call report
        mov dx, databuf
        jmp putline

do_append:
        mov dx, linebuf+2
        mov ax, 3D01h
        int 21h
        jc failed
        mov bx, ax
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        mov dx, str_appended
        mov cx, 8
        jmp write_close

do_write:
        mov dx, linebuf+2
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc failed
        mov bx, ax
        mov dx, str_x
        mov cx, 3
        mov si, str_written
        ; fall through

; write_close: writes CX bytes at DX to the handle BX, closes it and reports
; the word at SI (the append passes its own).
write_close:
        cmp dx, str_appended
        jne .w
        mov si, str_appended_w
.w:     mov ah, 40h
        int 21h
        jc .bad
        mov ah, 3Eh
        int 21h
        mov dx, si
        call report
        jmp newline
.bad:   push ax
        mov ah, 3Eh
        int 21h
        pop ax
        jmp failed

do_copy:
        mov dx, linebuf+2
        mov ax, 3D00h
        int 21h
        jc failed
        mov bx, ax
        mov ah, 3Fh
        mov cx, 4000
        mov dx, filebuf
        int 21h
        jnc .got
        xor ax, ax
.got:   mov [copied], ax
        mov ah, 3Eh
        int 21h
        mov dx, [tailarg]
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc failed
        mov bx, ax
        mov dx, filebuf
        mov cx, [copied]
        mov si, str_copied
        jmp write_close

do_wait:
        xor ax, ax
        mov es, ax
        mov ax, [es:046Ch]      ; the BIOS's clock ticks, 18.2 a second
        mov [since], ax
.try:   mov dx, linebuf+2
        mov ax, 3D00h
        int 21h
        jnc .there
        xor ax, ax
        mov es, ax
        mov ax, [es:046Ch]
        sub ax, [since]
        cmp ax, 1092            ; a minute
        jb .try
        push cs
        pop es
        mov dx, str_gone
        call report
        jmp newline
.there: mov bx, ax
        mov ah, 3Eh
        int 21h
        push cs
        pop es
        mov dx, str_there
        call report
        jmp newline

do_send:
        mov dx, linebuf+2
        mov ax, 3D01h
        int 21h
        jc failed
        mov bx, ax
        mov dx, [tailarg]
        mov di, dx
        xor cx, cx
.len:   cmp byte [di], 0
        je .go
        inc di
        inc cx
        jmp .len
.go:    mov si, str_written
        jmp write_close

; hex: the hexadecimal number at SI (spaces before it skipped) in BX, SI
; after it; CF set when there is none.
hex:    xor bx, bx
.sp:    lodsb
        cmp al, ' '
        je .sp
        call .digit
        jc .none
.more:  shl bx, 1
        shl bx, 1
        shl bx, 1
        shl bx, 1
        or bl, al
        lodsb
        call .digit
        jnc .more
        dec si
        clc
        ret
.none:  dec si
        stc
        ret
.digit: sub al, '0'
        jb .no
        cmp al, 9
        jbe .yes
        and al, 0DFh            ; a-f as A-F, less '0'
        sub al, 'A' - '0'
        jb .no
        cmp al, 5
        ja .no
        add al, 10
.yes:   clc
        ret
.no:    stc
        ret

do_out:
        mov si, linebuf+2
        call hex
        mov [port], bx
        mov si, [tailarg]
.byte:  call hex
        jc .done
        mov al, bl
        mov dx, [port]
        out dx, al
        jmp .byte
.done:  mov dx, str_sent
        call report
        jmp newline

; do_uart: each byte waits for the transmitter's holding register (line
; status bit 5) at most a second, then what comes in for a second (line
; status bit 0: a byte received) is kept, at most 60 bytes.
do_uart:
        mov si, linebuf+2
        call hex
        mov [port], bx
        mov si, [tailarg]
.byte:  call hex
        jc .read
        call ticks_start
.room:  mov dx, [port]
        add dx, 5
        in al, dx
        test al, 20h
        jnz .send
        call ticks_past
        jb .room
.send:  mov al, bl
        mov dx, [port]
        out dx, al
        jmp .byte
.read:  mov di, databuf
        call ticks_start
.poll:  mov dx, [port]
        add dx, 5
        in al, dx
        test al, 1
        jz .wait
        mov dx, [port]
        in al, dx
        cmp di, databuf + 60
        jae .wait
        stosb
.wait:  call ticks_past
        jb .poll
        mov byte [di], 0
        mov dx, str_sent_eq
        call report
        mov dx, databuf
        jmp putline

; ticks_start: notes the BIOS's clock; ticks_past: CF set while less than
; a second (18 ticks) has passed since. Both keep BX and SI.
ticks_start:
        push es
        xor ax, ax
        mov es, ax
        mov ax, [es:046Ch]
        mov [since], ax
        pop es
        ret
ticks_past:
        push es
        xor ax, ax
        mov es, ax
        mov ax, [es:046Ch]
        sub ax, [since]
        cmp ax, 18
        pop es
        ret

; decimal: AX as decimal digits at DI, zero-terminated.
decimal:
        mov bx, 10
        xor cx, cx
.div:   xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .div
.put:   pop ax
        add al, '0'
        stosb
        loop .put
        mov byte [di], 0
        ret

; puts (puts.inc): the zero-terminated text at DX to FOUND.TXT; putline adds CR LF.
%include "puts.inc"
%include "next_line.inc"
putline:
        call puts
newline:
        mov dx, str_crlf
        jmp puts

str_found   db 'FOUND.TXT', 0
str_script  db 'ATTACK.TXT', 0
str_end     db 'END', 0
str_sp      db ' ', 0
str_bang    db '! ', 0
str_eq      db '= ', 0
str_ran     db 'ran', 0
str_written db 'written', 0
str_appended_w db 'appended', 0
str_copied  db 'copied', 0
str_there   db 'there', 0
str_gone    db 'gone', 0
str_sent    db 'sent', 0
str_sent_eq db 'sent = ', 0
str_crlf    db 13, 10, 0
str_x       db 'X', 13, 10
str_appended db 'APPENDED'
output      dw 1
next        dw 0
tailarg        dw 0
since       dw 0
copied      dw 0
port        dw 0
saved_sp    dw 0
block       dw 0                ; the environment: this program's own
block_tail  dw tailbuf, 0
block_fcb1  dw fcb, 0
block_fcb2  dw fcb, 0
fcb         times 37 db 0
number      times 8 db 0
tailbuf     times 130 db 0
databuf     times 64 db 0
linebuf     times 260 db 0
script      times 4002 db 0
filebuf:
