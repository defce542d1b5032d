; Read a key and show it: each hex key pressed appears in the data field, its count in the address
; field; NEXT (or any command key) ends the program.
; kestrin-run --board kit --display --keys "7 A NEXT" docs/examples/kit/read_key.asm
LXI H,0000H
AGAIN:
CALL 02E7H
CPI 10H
JNC DONE
INX H
CALL 0362H
CALL 036EH
JMP AGAIN
DONE:
RST 1
