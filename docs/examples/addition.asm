; ADDITION: TWO BYTES FROM MEMORY AND THEIR SUM
; Put the numbers at 2000H and 2001H (Memory View, or the memory editor) and run:
; the sum is stored at 2002H, the carry (0 or 1) at 2003H.
LXI H, 2000H
MOV A, M
INX H
ADD M
INX H
MOV M, A
MVI A, 0
ACI 0
INX H
MOV M, A
HLT
