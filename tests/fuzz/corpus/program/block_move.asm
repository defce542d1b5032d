; Copy four bytes from 2000H to 3000H through the accumulator with LDAX and STAX.
        LXI B, 2000H    ; source
        LXI D, 3000H    ; destination
        MVI H, 4        ; count
NEXT:
        LDAX B
        STAX D
        INX B
        INX D
        DCR H
        JNZ NEXT
        HLT
