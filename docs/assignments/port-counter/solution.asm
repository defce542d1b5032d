; Counts down on port 01H from the value at port 02H; RST 7.5 counts key presses at 2000H.
        org 0000h
        jmp start

        org 003ch           ; RST 7.5: one more key press
        push psw
        lda 2000h
        inr a
        sta 2000h
        pop psw
        ei                  ; back on after RET
        ret

        org 0100h
start:  lxi sp, 3000h
        mvi a, 08h          ; SIM: set the masks, all three lines unmasked
        sim
        ei
        in 02h
down:   out 01h
        cpi 0
        jz done
        dcr a
        jmp down
done:   hlt
