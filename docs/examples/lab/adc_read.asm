; Reading an ADC through an 8255 at 40H: port A reads the converter's data, PC0 starts a
; conversion (a pulse through the bit set/reset form), PC7 is its end-of-conversion line, and the
; result is shown on the LEDs of port B. The converter's lines are the --in switches here: EOC
; high (42H=80H) and the result 9CH on port A.
; run: kestrin-run --quiet --syntax extended --device 8255@40 --in 40=9C --in 42=80 --port-log adc.csv docs/examples/lab/adc_read.asm
        ORG 0
        MVI A, 98H      ; A in, C upper in, B out, C lower out, mode 0
        OUT 43H
        MVI A, 01H      ; PC0 high: start of conversion
        OUT 43H
        MVI A, 00H      ; PC0 low again
        OUT 43H
WAIT:   IN 42H          ; wait for EOC on PC7
        ANI 80H
        JZ WAIT
        IN 40H          ; the converted value
        OUT 41H         ; on the LEDs
        HLT
