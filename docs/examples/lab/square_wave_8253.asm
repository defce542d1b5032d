; A square wave from an 8253: counter 0 in mode 3 divides the timer's 1.536 MHz clock by 100, and
; every rising edge of OUT0 reaches RST 7.5, whose routine counts it on the LEDs of port 01H. Eight
; edges later the program halts: the port log shows them 200 T-states apart (100 clocks of two
; T-states each at the CPU's 3.072 MHz).
; run: kestrin-run --quiet --syntax extended --device 8253@48,out0=7.5 --port-log wave.csv docs/examples/lab/square_wave_8253.asm
        ORG 0
        JMP START
        ORG 003CH       ; RST 7.5
        JMP EDGE
        ORG 0100H
START:  LXI SP, 2000H
        MVI B, 0
        MVI A, 36H      ; counter 0, LSB then MSB, mode 3, binary
        OUT 4BH
        MVI A, 100      ; the count: 100 = 0064H
        OUT 48H
        XRA A
        OUT 48H
        MVI A, 0BH      ; SIM: masks set, RST 7.5 let in, 6.5 and 5.5 masked
        SIM
        EI
WAIT:   MOV A, B
        CPI 8
        JNZ WAIT
        DI
        HLT
EDGE:   INR B           ; one more rising edge of OUT0
        MOV A, B
        OUT 01H
        EI
        RET
