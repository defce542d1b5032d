; The service routine does not keep A: the count down goes wrong after a key press.
        org 0000h
        jmp start
        org 003ch
        lda 2000h
        inr a
        sta 2000h
        ei
        ret
        org 0100h
start:  lxi sp, 3000h
        mvi a, 08h
        sim
        ei
        in 02h
down:   out 01h
        cpi 0
        jz done
        dcr a
        jmp down
done:   hlt
