// The Help pages of the warnings that teach: one row per warning, read by kestrin-run, the
// Console, the File View's marks and Help > Warnings alike.

#include "debug/teach.h"

const std::array<LessonPage, LESSON_COUNT> TEACH_LESSONS = {{
    {Lesson::RUN_OFF_END, "run-off-end", "Execution ran off the end of the program",
     "The processor finished an instruction and went on to the next address, but no instruction of your "
     "program is there: it is past the last byte the assembler wrote, or it is data (DB, DW, DS).",
     "The 8085 never stops by itself. Without a HLT (or a jump back) at the end, it reads whatever follows "
     "as instructions: zeroed memory runs as NOPs for thousands of steps, data runs as random instructions.",
     "The warning names the last instruction that ran. Put a HLT after it, or check that the jump meant to "
     "close the loop is there and goes where you meant.",
     "Help > Warnings: untick run-off-end. kestrin-run: --teach-off run-off-end."},
    {Lesson::WRITE_INTO_CODE, "write-into-code", "A write into the program's own code",
     "An instruction wrote a byte of memory that holds one of your program's instructions.",
     "Almost always the address is wrong: a pointer in HL, BC or DE that was never set (it starts at 0000, "
     "where the program is), a table address mistyped, or a loop that ran too far. The changed instruction "
     "will do something else the next time it runs.",
     "Set a watchpoint on the address named (Memory View: right-click the byte; kestrin-run --watch "
     "write:ADDR) and step back from the hit to see where the address came from.",
     "Help > Warnings: untick write-into-code (for programs that change their own code on purpose). "
     "kestrin-run: --teach-off write-into-code."},
    {Lesson::STACK_MISMATCH, "stack-mismatch", "RET or POP took a word nobody pushed",
     "A RET or POP read its word from stack bytes that no CALL, PUSH, RST or interrupt had written.",
     "Each POP needs a PUSH before it and each RET a CALL. One POP too many (or a PUSH inside a routine "
     "without its POP) leaves SP pointing at the wrong word, and RET then jumps to a random address.",
     "Count the PUSHes and POPs on every path through the routine named. Step Over the CALL and compare SP "
     "before and after: they must be equal.",
     "Help > Warnings: untick stack-mismatch. kestrin-run: --teach-off stack-mismatch."},
    {Lesson::SP_NOT_SET, "sp-not-set", "The stack was used before SP was set, or lies in ROM",
     "A CALL, PUSH, RST or interrupt put a word on the stack while SP was still where RESET left it, and "
     "the word landed on your program's bytes; or the stack lies in the board's ROM, which keeps none of "
     "it. (On a kit, the monitor sets SP before GO: only a stack in ROM is told there.)",
     "After RESET the stack pointer is not where your program wants it. The pushed word overwrites code or "
     "data of the program, or is lost in ROM, and the RET or POP that takes it back gets something else.",
     "Put LXI SP, address at the start of the program, with the address above everything the program uses "
     "and inside RAM (the stack grows down: the first push writes the two bytes below it).",
     "Help > Warnings: untick sp-not-set. kestrin-run: --teach-off sp-not-set."},
    {Lesson::MID_INSTRUCTION, "mid-instruction", "A jump into the middle of an instruction",
     "Execution went to an address that holds the second or third byte of an instruction, so its operand "
     "bytes run as instructions.",
     "The jump, call or return went to the wrong address: a label on the wrong line, a number typed as an "
     "address, or a return address spoilt on the stack.",
     "The warning names the instruction that went there. Check its target (or, for a RET, what is on the "
     "stack: see stack-mismatch).",
     "Help > Warnings: untick mid-instruction. kestrin-run: --teach-off mid-instruction."},
    {Lesson::ENDLESS_LOOP, "endless-loop", "A loop that never ends",
     "The machine came back to exactly a state it had been in before: every register, flag, SP, PC and "
     "memory byte the same, with no IN, no OUT, no device and no interrupt that could make the next round "
     "different. From here it repeats the same steps forever. kestrin-run ends the run at once (exit 2).",
     "A loop's counter is never changed, or it is reloaded inside the loop, or the jump back goes to a line "
     "before the counter is set. A JMP to itself in place of HLT is caught too.",
     "Step through one round of the loop named and watch its counter in the Register View: it must move "
     "towards the end every round.",
     "Help > Warnings: untick endless-loop. kestrin-run: --teach-off endless-loop."},
    {Lesson::UNSET_FLAG, "unset-flag", "A jump on a flag nothing has set",
     "A conditional jump, call or return tested a flag that no instruction had set since the start of the "
     "run, so it decided on the value RESET left.",
     "Data moves (MOV, MVI, LDA, LXI, INX, DCX) do not set the flags. A JZ after MOV A,M, for example, tests "
     "the flags of an older instruction, here of none.",
     "Put an instruction that sets the flag before the test: ORA A (or CPI 0) to test A for zero, DCR for a "
     "counter, CMP for a comparison.",
     "Help > Warnings: untick unset-flag. kestrin-run: --teach-off unset-flag."},
}};

const LessonPage& lessonPage(Lesson lesson) {
    return TEACH_LESSONS[static_cast<std::size_t>(lesson)];
}

std::optional<Lesson> lessonNamed(std::string_view name) {
    for (const LessonPage& page : TEACH_LESSONS)
        if (page.name == name) return page.lesson;
    return std::nullopt;
}
