; Kestrin's kit monitor: the program in ROM at 0000H-07FFH of the kit and lab boards.
;
; It drives the keypad and the six-digit display through an 8279 at 1800H (data) and 1900H
; (command/status): address lines A8 selects the 8279's A0. It offers the keypad workflow of the
; evaluation kits (SUBST MEM, EXAM REG, GO) and the routines kit programs call, each at the address
; the kits' documentation gives it. docs/kit.md lists every entry point with what it reads, writes
; and changes.
;
; The display holds six digits: four for the address field (display RAM 0-3) and two for the data
; field (4-5). A digit's byte is its segments, bit 0 a ... bit 6 g, bit 7 the decimal point.
;
; Assembled by Kestrin's own assembler (extended syntax) when Kestrin is built.

KBDDAT  EQU 1800H               ; 8279 data: FIFO and display RAM
KBDCMD  EQU 1900H               ; 8279 command (write) and status (read)

; The 8279's command words (its data sheet's table).
MODE    EQU 00H                 ; 8 digits left entry, encoded scan keyboard, 2-key lockout
CLOCK   EQU 3EH                 ; prescaler 30: 3.072 MHz / 30 = about 100 kHz
CLRALL  EQU 0D3H                ; clear display RAM to 00, empty the FIFO (CD, CF, CA)
RDFIFO  EQU 40H                 ; read the FIFO
WRADDR  EQU 90H                 ; write display RAM from digit 0 with auto-increment
WRDATA  EQU 94H                 ; ... from digit 4

; Keys as RDKBD returns them: 00H-0FH the hex keys, then the command keys.
KEXEC   EQU 10H
KNEXT   EQU 11H
KGO     EQU 12H
KSUBST  EQU 13H
KEXREG  EQU 14H

; The monitor's cells, at the top of memory (RAM on both boards).
USRSTK  EQU 0FFC0H              ; the stack pointer a program gets from GO
MONSTK  EQU 0FFE0H              ; the monitor's own stack, below the cells
SAVPSW  EQU 0FFE0H              ; saved F (FFE0H) and A (FFE1H)
SAVBC   EQU 0FFE2H              ; saved C and B
SAVDE   EQU 0FFE4H              ; saved E and D
SAVHL   EQU 0FFE6H              ; saved L and H
SAVSP   EQU 0FFE8H              ; saved SP
SAVPC   EQU 0FFEAH              ; saved PC: where GO starts by default
CURAD   EQU 0FFECH              ; current address: what UPDAD shows
CURDT   EQU 0FFEEH              ; current data: what UPDDT shows
USRAM   EQU 0FFEFH              ; the board's user RAM start (the board writes it at power-on)
SLOT55  EQU 0FFF1H              ; RST 5.5 jumps here (3 bytes: a program puts a JMP in it)
SLOT65  EQU 0FFF4H              ; RST 6.5
SLOT75  EQU 0FFF7H              ; RST 7.5 (the VECT INTR key)
SLOTTR  EQU 0FFFAH              ; TRAP
CELLS   EQU 0FF00H              ; the page of the cells: REGTAB holds their low bytes

; --- Restart vectors ---
        ORG 0000H
        JMP START               ; RESET
        ORG 0008H
        JMP BREAK               ; RST 1: back to the monitor
        ORG 0024H
        JMP SLOTTR              ; TRAP
        ORG 002CH
        JMP SLOT55              ; RST 5.5
        ORG 0034H
        JMP SLOT65              ; RST 6.5
        ORG 003CH
        JMP SLOT75              ; RST 7.5

; --- The command loop ---
        ORG 0040H
START:  LXI SP,MONSTK
        MVI A,MODE
        STA KBDCMD
        MVI A,CLOCK
        STA KBDCMD
        MVI A,CLRALL
        STA KBDCMD
        LXI H,0
        SHLD SAVPSW
        SHLD SAVBC
        SHLD SAVDE
        SHLD SAVHL
        LXI H,USRSTK
        SHLD SAVSP
        LHLD USRAM
        SHLD SAVPC
        SHLD CURAD
        LXI H,0C9FBH            ; EI, RET: an interrupt nobody asked for returns at once
        SHLD SLOT55
        SHLD SLOT65
        MVI A,0C3H              ; JMP BREAK: VECT INTR and TRAP stop the program
        STA SLOT75
        STA SLOTTR
        LXI H,BREAK
        SHLD SLOT75+1
        SHLD SLOTTR+1
PROMPT: LXI SP,MONSTK
        LXI H,PRMSG
        CALL OUTMSG
CMD:    CALL RDKBD
        CPI KSUBST
        JZ SUBST
        CPI KEXREG
        JZ EXREG
        CPI KGO
        JZ GOCMD
        JMP CMD                 ; any other key waits for a command

; RST 1 (or VECT INTR, or TRAP): the program's registers into the cells, then its PC and A shown.
BREAK:  SHLD SAVHL
        PUSH PSW
        POP H
        SHLD SAVPSW
        XCHG
        SHLD SAVDE
        MOV H,B
        MOV L,C
        SHLD SAVBC
        POP H                   ; the address after the RST
        SHLD SAVPC
        SHLD CURAD
        LXI H,0
        DAD SP
        SHLD SAVSP
        LXI SP,MONSTK
        LHLD SAVPC
        CALL OUTAD
        LDA SAVPSW+1
        CALL OUTDT
        JMP CMD

; SUBST MEM: an address, NEXT, then each byte shown and changed with hex keys; NEXT stores it and
; moves on, EXEC stores it and ends.
SUBST:  LHLD CURAD
        CALL GETAD
        CPI KNEXT
        JNZ PROMPT
SM1:    SHLD CURAD
        CALL OUTAD
        MOV E,M
        MOV A,E
        STA CURDT
        CALL GETDT
        MOV B,A
        MOV A,D
        ORA A
        JZ SM2                  ; no digit typed: the byte stays
        MOV M,E
SM2:    MOV A,B
        CPI KNEXT
        JNZ PROMPT
        INX H
        JMP SM1

; EXAM REG: a register key (A B C D E F, 8 = H, 9 = L, 4/5 = SP high/low, 6/7 = PC high/low);
; NEXT steps to the next register, EXEC ends. The saved registers are what GO restores.
EXREG:  CALL RDKBD
        CPI KEXEC
        JNC PROMPT
        LXI H,REGTAB
ER1:    MOV C,A
        MOV A,M
        CPI 0FFH
        JZ EXREG                ; no register has that key
        CMP C
        JZ ER2
        INX H
        INX H
        INX H
        INX H
        MOV A,C
        JMP ER1
ER2:    PUSH H
        MVI A,WRADDR
        STA KBDCMD
        XRA A
        STA KBDDAT
        STA KBDDAT
        INX H
        INX H
        MOV A,M
        STA KBDDAT
        INX H
        MOV A,M
        STA KBDDAT
        POP H
        PUSH H
        INX H
        MOV L,M
        MVI H,CELLS/256
        MOV E,M
        CALL GETDT
        MOV B,A
        MOV A,D
        ORA A
        JZ ER3
        MOV M,E
ER3:    POP H
        MOV A,B
        CPI KNEXT
        JNZ PROMPT
        INX H
        INX H
        INX H
        INX H
        MOV A,M
        CPI 0FFH
        JNZ ER2
        LXI H,REGTAB
        JMP ER2

; GO: the start address (the saved PC unless keys change it), then EXEC runs it with the saved
; registers.
GOCMD:  LHLD SAVPC
        CALL GETAD
        CPI KEXEC
        JNZ PROMPT
        XCHG
        LHLD SAVSP
        SPHL
        PUSH D                  ; the start address, for the RET below
        LHLD SAVPSW
        PUSH H
        POP PSW
        LHLD SAVBC
        MOV B,H
        MOV C,L
        LHLD SAVDE
        XCHG
        LHLD SAVHL
        RET

; Hex keys into HL, shown in the address field as they come (the first key starts from 0000).
; Returns at the first command key: A = the key, HL = the address. Changes A, B, C, F, HL.
GETAD:  MVI B,0
GA1:    CALL OUTAD
        CALL RDKBD
        CPI KEXEC
        RNC
        MOV C,A
        MOV A,B
        ORA A
        JNZ GA2
        LXI H,0
        INR B
GA2:    DAD H
        DAD H
        DAD H
        DAD H
        MOV A,L
        ORA C
        MOV L,A
        JMP GA1

; Hex keys into E, shown in the data field. Returns at the first command key: A = the key, E = the
; byte, D = 0 when no hex key was pressed. Changes A, C, D, E, F.
GETDT:  MVI D,0
GD1:    MOV A,E
        CALL OUTDT
        CALL RDKBD
        CPI KEXEC
        RNC
        MOV C,A
        MOV A,D
        ORA A
        JNZ GD2
        MOV E,A
        INR D
GD2:    MOV A,E
        RLC
        RLC
        RLC
        RLC
        ANI 0F0H
        ORA C
        MOV E,A
        JMP GD1

PRMSG:  DB 11H,10H,10H,10H,10H,10H      ; "-" and blanks: the monitor waits for a command

; Each register key: the key, the low byte of its cell, its two-letter name as segments.
REGTAB: DB 0AH, SAVPSW+1-CELLS, 00H, 77H        ; A
        DB 0BH, SAVBC+1-CELLS, 00H, 7CH         ; b
        DB 0CH, SAVBC-CELLS, 00H, 39H           ; C
        DB 0DH, SAVDE+1-CELLS, 00H, 5EH         ; d
        DB 0EH, SAVDE-CELLS, 00H, 79H           ; E
        DB 0FH, SAVPSW-CELLS, 00H, 71H          ; F
        DB 08H, SAVHL+1-CELLS, 00H, 76H         ; H
        DB 09H, SAVHL-CELLS, 00H, 38H           ; L
        DB 04H, SAVSP+1-CELLS, 6DH, 76H         ; SH
        DB 05H, SAVSP-CELLS, 6DH, 38H           ; SL
        DB 06H, SAVPC+1-CELLS, 73H, 76H         ; PH
        DB 07H, SAVPC-CELLS, 73H, 38H           ; PL
        DB 0FFH

; --- Entry points for programs ---
        ORG 02E7H
RDKBD:  JMP READKEY             ; wait for a key: A = its code
        ORG 0362H
OUTAD:  JMP SHOWHL              ; HL in the address field
        ORG 036EH
OUTDT:  JMP SHOWA               ; A in the data field
        ORG 0380H
UPDAD:  JMP SHOWCURAD           ; the CURAD cell in the address field
UPDDT:  JMP SHOWCURDT           ; the CURDT cell in the data field
CLEAR:  JMP CLEARDISP           ; all six digits blank
OUTMSG: JMP SHOWMSG             ; six character codes from HL

; --- The routines behind them ---
        ORG 0400H
; Waits until the FIFO holds a key, then reads it. Changes A and F.
READKEY:
        LDA KBDCMD
        ANI 07H
        JZ READKEY
        MVI A,RDFIFO
        STA KBDCMD
        LDA KBDDAT
        ANI 3FH                 ; scan row and return line: the key's number
        RET

; Changes no register.
SHOWHL: PUSH PSW
        MVI A,WRADDR
        STA KBDCMD
        MOV A,H
        CALL HEXOUT
        MOV A,L
        CALL HEXOUT
        POP PSW
        RET

; Changes no register.
SHOWA:  PUSH PSW
        MVI A,WRDATA
        STA KBDCMD
        POP PSW
        PUSH PSW
        CALL HEXOUT
        POP PSW
        RET

SHOWCURAD:
        PUSH H
        LHLD CURAD
        CALL SHOWHL
        POP H
        RET

SHOWCURDT:
        PUSH PSW
        LDA CURDT
        CALL SHOWA
        POP PSW
        RET

; Display RAM to 00 (every segment off); the FIFO keeps its keys. Changes no register.
CLEARDISP:
        PUSH PSW
        MVI A,0D0H
        STA KBDCMD
CD1:    LDA KBDCMD              ; the 8279 reads as unavailable while it clears
        ORA A
        JM CD1
        POP PSW
        RET

; HL: six character codes (00H-0FH a hex digit, 10H blank, 11H -, 12H P, 13H H, 14H L, 15H r,
; 16H U, 17H n, 18H o), shown from the left. Changes no register.
SHOWMSG:
        PUSH PSW
        PUSH B
        PUSH H
        MVI A,WRADDR
        STA KBDCMD
        MVI B,6
SMS1:   MOV A,M
        CALL SEGOUT
        INX H
        DCR B
        JNZ SMS1
        POP H
        POP B
        POP PSW
        RET

; A's two hex digits into the next two display positions. Changes A and F.
HEXOUT: PUSH PSW
        RRC
        RRC
        RRC
        RRC
        ANI 0FH
        CALL SEGOUT
        POP PSW
        ANI 0FH
        ; falls through: the low digit

; The segments of character code A (its low five bits) into the next display position. Changes
; A and F.
SEGOUT: PUSH H
        PUSH D
        ANI 1FH
        MOV E,A
        MVI D,0
        LXI H,CHARS
        DAD D
        MOV A,M
        STA KBDDAT
        POP D
        POP H
        RET

CHARS:  DB 3FH,06H,5BH,4FH,66H,6DH,7DH,07H      ; 0-7
        DB 7FH,6FH,77H,7CH,39H,5EH,79H,71H      ; 8-F
        DB 00H,40H,73H,76H,38H,50H,3EH,54H      ; blank - P H L r U n
        DB 5CH,00H,00H,00H,00H,00H,00H,00H      ; o

        ORG 05F1H
; DE counts down to 0 (DE = 0 counts 65536 times): 24 T-states a count. Changes A, D, E, F.
DELAY:  DCX D
        MOV A,D
        ORA E
        JNZ DELAY
        RET
