; Sum of a table of bytes, written in the usual style of other 8085 tools.
; Documented result: A = 6EH (10 + 20 + 30 + 40 + 0AH = 110), also stored at RESULT (0015H).
        org 0000h
count   equ 5
start:  lxi h, table
        mvi c, count
        xra a
loop:   add m           ; add the next byte
        inx h
        dcr c
        jnz loop
        sta result
        hlt
table:  db 10, 20, 30, 40, 0ah
result: ds 1
        end
