; Bubble sort of five bytes in place, ascending, with a subroutine that swaps.
; Documented result: memory 2100H-2104H holds 03 11 22 5A 9F; A = 9FH after the last load;
; the stack is back at 2400H. Execution starts at the ORG, 2000H.
        org 2000h
n       equ 5
        lxi sp, 2400h
outer:  lxi h, data
        mvi c, n-1
        mvi d, 0            ; swaps in this sweep
inner:  mov a, m
        inx h
        cmp m
        jc noswap
        jz noswap
        call swap
noswap: dcr c
        jnz inner
        mov a, d
        ora a
        jnz outer
        lda data+n-1
        hlt

; swap the bytes at HL-1 and HL
swap:   push psw
        mov b, m
        dcx h
        mov m, b
        inx h
        mov m, a
        inr d
        pop psw
        ret

        org 2100h
data:   db 5ah, 11h, 9fh, 03h, 22h
