; A stepper motor on port A of an 8255 at 40H: the four phase bytes EEH, 77H, BBH, DDH in turn,
; one rotation of the phase pattern per four steps (RRC makes each from the one before), eight
; steps in all, with a short delay between steps.
; run: kestrin-run --quiet --syntax extended --device 8255@40 --port-log stepper.csv docs/examples/lab/stepper_8255.asm
        ORG 0
        MVI A, 80H      ; every port an output, mode 0
        OUT 43H
        MVI C, 8        ; steps
        MVI A, 0EEH     ; the first phase
STEP:   OUT 40H
        MVI B, 20       ; a short delay between steps
DELAY:  DCR B
        JNZ DELAY
        RRC             ; EE, 77, BB, DD, EE, ...
        DCR C
        JNZ STEP
        HLT
