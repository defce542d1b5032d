; Forgets the carry: right for small numbers only.
LDA 2050H
MOV B, A
LDA 2051H
ADD B
STA 2052H
HLT
