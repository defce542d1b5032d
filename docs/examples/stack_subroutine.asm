; SUBROUTINE WITH THE STACK: SQUARE OF 7 BY REPEATED ADDITION
; CALL pushes the return address; the routine saves BC with PUSH and restores
; it with POP before RET. Try Step Over on the CALL and Step Out inside it.
LXI SP, 3000H
MVI B, 7
CALL SQUARE
STA 2000H
HLT
SQUARE:
PUSH B
MOV C, B
XRA A
AGAIN:
ADD B
DCR C
JNZ AGAIN
POP B
RET
