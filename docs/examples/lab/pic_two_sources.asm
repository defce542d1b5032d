; An 8259 at 20H with two sources: counter 0 of an 8253 at 48H pulses IR1 every 300 clocks and
; counter 1 pulses IR3 every 500 (both in mode 2). Each routine counts its interrupts on its own
; LED port (01H for IR1, 02H for IR3) and ends with a non-specific EOI. After six IR1 interrupts
; the program halts.
; run: kestrin-run --quiet --syntax extended --device 8259@20 --device 8253@48,out0=ir1,out1=ir3 --port-log pic.csv docs/examples/lab/pic_two_sources.asm
        ORG 0
        LXI SP, 3000H
        MVI A, 16H      ; ICW1: edge, vectors 4 bytes apart, single, no ICW4
        OUT 20H
        MVI A, 20H      ; ICW2: vectors from 2000H
        OUT 21H
        MVI A, 0F5H     ; OCW1: IR1 and IR3 unmasked
        OUT 21H
        MVI A, 34H      ; counter 0, LSB then MSB, mode 2
        OUT 4BH
        MVI A, 74H      ; counter 1, LSB then MSB, mode 2
        OUT 4BH
        LXI H, 300
        MOV A, L
        OUT 48H
        MOV A, H
        OUT 48H
        LXI H, 500
        MOV A, L
        OUT 49H
        MOV A, H
        OUT 49H
        MVI B, 0
        MVI C, 0
        EI
WAIT:   MOV A, B
        CPI 6
        JNZ WAIT
        DI
        HLT
        ORG 2004H       ; IR1
        JMP FIRST
        ORG 200CH       ; IR3
        JMP SECOND
        ORG 2100H
FIRST:  INR B
        MOV A, B
        OUT 01H
        JMP DONE
SECOND: INR C
        MOV A, C
        OUT 02H
DONE:   MVI A, 20H      ; OCW2: non-specific EOI
        OUT 20H
        EI
        RET
