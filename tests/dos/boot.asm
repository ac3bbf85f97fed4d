; A boot sector for the tests: started by DOSBox's BOOT from a 1.44 MB floppy
; image, it writes "BOOTED" over the image's second and third sectors through
; the BIOS (INT 13h), then stops for good. An image changed by it shows that
; it ran; DOSBox holds back a write to the file until the next one.
        cpu 8086
        org 7C00h

        jmp short start
        nop
        times 59 db 0           ; where a BIOS parameter block goes
start:  cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 7C00h
        sti
        mov cx, 0002h           ; cylinder 0, sector 2, then 3: the second
.write: mov ax, 0301h           ; write reaches the image file at once
        mov bx, mark
        xor dh, dh              ; head 0
        xor dl, dl              ; drive A:
        push cx
        int 13h
        pop cx
        inc cx
        cmp cx, 0003h
        jbe .write
.stop:  hlt
        jmp .stop

mark:   db 'BOOTED'
        times 510 - ($ - $$) db 0
        dw 0AA55h
