; A counter on the kit's data field, 00 to 09, one count about every 0.1 s (the monitor's delay
; routine at 05F1H with DE = 4000H: 16384 x 24 T-states at 3.072 MHz). The address field shows
; where the count is kept.
; kestrin-run --board kit --display --cycles docs/examples/kit/counter.asm
LXI H,2100H
MVI M,00H
CALL 0362H
NEXT:
MOV A,M
CALL 036EH
LXI D,4000H
CALL 05F1H
INR M
MOV A,M
CPI 0AH
JNZ NEXT
RST 1
