; A lab kit's first program: count on the eight LEDs of port 01H, slowly, up to 15.
; The kit's RST 7.5 key sets the count back to 0. Extended syntax, Intel 8085 rules:
;   build/kestrin-run --cpu intel --syntax extended --quiet --ports --state \
;       --interrupt 7.5@1500 docs/examples/lab_counter.asm
        org 0000h
        jmp start

        org 003ch           ; RST 7.5: the reset key
        mvi b, 0
        ei                  ; takes effect after RET, so the routine ends first
        ret

        org 0100h
start:  lxi sp, 2000h
        mvi a, 08h          ; SIM: mask set enable, all three RST lines unmasked
        sim
        ei
        mvi b, 0
count:  mov a, b
        out 01h             ; the LEDs show the count
        mvi c, 20           ; a short delay between counts
delay:  dcr c
        jnz delay
        inr b
        mov a, b
        cpi 16
        jnz count
        hlt
