; A subroutine adds B and C into A and keeps B for its caller with PUSH and POP.
        LXI SP, 2400H
        MVI B, 20
        MVI C, 22
        CALL SUM
        HLT
SUM:
        PUSH B
        MOV A, B
        ADD C
        MVI B, 0        ; B is clobbered here ...
        POP B           ; ... and restored before returning
        RET
