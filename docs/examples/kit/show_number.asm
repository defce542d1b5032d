; Show a number on the kit: 2050H in the address field, 7FH in the data field.
; kestrin-run --board kit --display docs/examples/kit/show_number.asm
LXI H,2050H
CALL 0362H
MVI A,7FH
CALL 036EH
RST 1
