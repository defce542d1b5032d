; Serial echo through an 8251 at 50H (data) and 51H (control and status): every character
; received is sent back, until a full stop. With --serial the line is kestrin-run's standard input
; and output:  echo "hi." | kestrin-run --quiet --syntax extended --device 8251@50 --serial ...
; run: kestrin-run --quiet --syntax extended --device 8251@50 --serial --port-log serial.csv docs/examples/lab/serial_echo.asm
        ORG 0
        MVI A, 4EH      ; mode: one stop bit, no parity, 8 bits, x16
        OUT 51H
        MVI A, 37H      ; command: RTS, error reset, RxE, DTR, TxEN
        OUT 51H
NEXT:   IN 51H          ; wait for RxRDY
        ANI 02H
        JZ NEXT
        IN 50H
        MOV B, A
SEND:   IN 51H          ; wait for TxRDY
        ANI 01H
        JZ SEND
        MOV A, B
        OUT 50H
        CPI 2EH         ; a full stop ends the echo
        JNZ NEXT
WAITTX: IN 51H          ; let the last character go out (TxEMPTY)
        ANI 04H
        JZ WAITTX
        HLT
