; A boot sector for the tests: started by DOSBox's BOOT from a 1.44 MB floppy
; image, it writes "BOOTED" over the image's second sector through the BIOS
; (INT 13h), then stops for good. An image changed by it shows that it ran.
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
        mov ax, 0301h           ; write one sector
        mov bx, mark
        mov cx, 0002h           ; cylinder 0, sector 2
        xor dh, dh              ; head 0
        xor dl, dl              ; drive A:
        int 13h
.stop:  hlt
        jmp .stop

mark:   db 'BOOTED'
        times 510 - ($ - $$) db 0
        dw 0AA55h
