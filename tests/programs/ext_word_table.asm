; Adds two 16-bit words from a table with DAD and stores the sum after them.
; Documented result: HL = 3579H (1234H + 2345H), stored at SUM low byte first: 79 35.
; END names the start, so execution begins at BEGIN (0008H), after the data.
values: dw 1234h, 2345h
sum:    dw 0
        dw 0ffffh
begin:  lhld values
        xchg
        lhld values+2
        dad d
        shld sum
        hlt
        end begin
