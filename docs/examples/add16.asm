; 16-BIT ADDITION: 1234H + 0FEDCH WITH DAD
; The sum's low 16 bits end in HL and are stored at 2000H (low byte first);
; the carry out of bit 15 is CY, stored as 0 or 1 at 2002H.
LXI H, 1234H
LXI D, 0FEDCH
DAD D
SHLD 2000H
MVI A, 0
ACI 0
STA 2002H
HLT
