; Adds 3 + 2 + 1 into A, with a trip through the stack on every round
    LXI SP, 3000H
    MVI B, 3
    MVI A, 0
LOOP:
    ADD B
    PUSH PSW
    POP PSW
    DCR B
    JNZ LOOP
    STA 2000H
    CALL DONE
    HLT
DONE:
    RET
