; The key's routine changes A without saving it: the count down goes wrong after a press.
        org 0000h
        jmp begin

        org 003ch
        lda 2000h
        adi 1
        sta 2000h
        ei
        ret

        org 0100h
begin:  mvi a, 08h
        sim
        lxi sp, 3000h
        ei
        in 02h
next:   out 01h
        sui 1               ; a borrow below 0 ends the count
        jnc next
        hlt
