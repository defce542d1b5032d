; BCD addition: 58 + 67 = 125. DAA turns the binary sum BF into 25 with the carry
; holding the hundreds; the two BCD bytes go to 2050H and 2051H.
        MVI A, 58H
        MVI B, 67H
        ADD B
        DAA
        STA 2050H
        MVI A, 0
        ACI 0           ; the carry out of DAA, as a byte
        STA 2051H
        HLT
