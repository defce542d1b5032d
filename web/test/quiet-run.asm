; 191 x 65536 passes of a four-instruction loop: about 50 million instructions
MVI D, 191
OUTER:
LXI B, 0
INNER:
DCX B
MOV A, B
ORA C
JNZ INNER
DCR D
JNZ OUTER
HLT
