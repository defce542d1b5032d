; Adds the bytes at 2050H and 2051H: the sum to 2052H, the carry to 2053H.
LDA 2050H
MOV B, A
LDA 2051H
ADD B
STA 2052H
MVI A, 0
ACI 0
STA 2053H
HLT
