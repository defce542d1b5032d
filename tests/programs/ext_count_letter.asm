; Length of a zero-terminated string and how often 'L' occurs in it.
; Documented result: B = 02H (two L's in "HELLO, 8085"), C = 0BH (11 characters),
; E = 0CH (the string's size with its zero, from $ - msg); the program lives at 0100H.
        ORG 100H
        jmp main
msg:    db "HELLO, 8085", 0
size    equ $ - msg
main:   lxi h, msg
        mvi b, 0
        mvi c, 0
        mvi e, size
next:   mov a, m
        cpi 0
        jz done
        inr c
        cpi 'L'
        jnz skip
        inr b
skip:   inx h
        jmp next
done:   hlt
