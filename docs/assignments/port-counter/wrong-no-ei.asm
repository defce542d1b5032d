; Never enables interrupts: the key presses are not counted.
        org 0000h
        jmp start
        org 003ch
        push psw
        lda 2000h
        inr a
        sta 2000h
        pop psw
        ei
        ret
        org 0100h
start:  lxi sp, 3000h
        mvi a, 08h
        sim
        in 02h
down:   out 01h
        cpi 0
        jz done
        dcr a
        jmp down
done:   hlt
