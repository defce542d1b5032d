; BCD: 38 + 45 IN DECIMAL DIGITS WITH DAA
; ADD gives 7DH; DAA adjusts it to 83H, the BCD digits of 83. The result is
; stored at 2000H.
MVI A, 38H
MVI B, 45H
ADD B
DAA
STA 2000H
HLT
