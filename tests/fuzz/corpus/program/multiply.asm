; 7 times 6 by repeated addition; the product goes to 2000H.
        MVI B, 7        ; multiplicand
        MVI C, 6        ; multiplier, counts down
        MVI A, 0
LOOP:
        ADD B
        DCR C
        JNZ LOOP
        STA 2000H
        HLT
