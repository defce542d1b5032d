; A triangle wave on a DAC wired to port A of an 8255 at 40H: the byte climbs from 00H to FFH in
; steps of 11H and falls back to 00H, twice.
; run: kestrin-run --quiet --syntax extended --device 8255@40 --port-log dac.csv docs/examples/lab/dac_triangle.asm
        ORG 0
        MVI A, 80H      ; every port an output
        OUT 43H
        MVI C, 2        ; periods
PERIOD: XRA A
UP:     OUT 40H
        ADI 11H
        JNC UP          ; 00, 11, ... FF: past FFH the carry ends the climb
        MVI A, 0EEH
DOWN:   OUT 40H
        SUI 11H
        JNC DOWN        ; EE, DD, ... 00: below 00H the borrow ends the fall
        DCR C
        JNZ PERIOD
        HLT
