; A seven-segment digit: the low four switches of input port 81H give a number from 0 to F,
; which the digit on output port 02H shows. The kit's digit is common cathode, a 1 lights a
; segment: bit 0 = a (top), 1 = b, 2 = c, 3 = d, 4 = e, 5 = f, 6 = g (middle).
; Extended syntax; File > Examples sets the switches (03H) and shows port 02H as a digit.
        org 0000h
        lxi sp, 2000h
loop:   in 81h              ; the number on the switches
        ani 0fh             ; only the low four
        mov e, a
        mvi d, 0
        lxi h, segments     ; HL = segments + number
        dad d
        mov a, m            ; the segments that draw it
        out 02h
        jmp loop

;                 0    1    2    3    4    5    6    7
segments: db    3fh, 06h, 5bh, 4fh, 66h, 6dh, 7dh, 07h
;                 8    9    A    b    C    d    E    F
          db    7fh, 6fh, 77h, 7ch, 39h, 5eh, 79h, 71h
