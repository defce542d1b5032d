; A lab kit's switches and LEDs: the eight switches on input port 81H light the LEDs of output
; port 01H, as long as the program runs. Flip a switch in the Lab panel and watch its LED follow.
; Extended syntax; File > Examples sets the switches (05H) and pins port 01H.
        org 0000h
loop:   in 81h              ; read the switches
        out 01h             ; and show them on the LEDs
        jmp loop
