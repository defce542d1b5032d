; Counts down with B, but never enables interrupts: the key presses are not counted.
        org 0000h
        jmp main

        org 003ch           ; right, but never reached
        push psw
        lxi h, 2000h
        inr m
        pop psw
        ei
        ret

        org 0200h
main:   lxi sp, 4000h
        mvi a, 08h          ; the masks are set, but EI is missing
        sim
        in 02h
        mov b, a
again:  mov a, b
        out 01h
        dcr b
        jp again            ; until B passes below 0
        hlt
