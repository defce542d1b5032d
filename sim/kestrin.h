#pragma once
// The simulated 8085 machine and the operations the front ends drive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asm/program_image.h"
#include "asm/program_loader.h"
#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/step_observer.h"

class kestrin : public Cpu {
  public:
    kestrin();
    ~kestrin();
    kestrin(const kestrin&) = delete;
    kestrin& operator=(const kestrin&) = delete;

    Memory& memory() { return ram; }
    const Memory& memory() const { return ram; }
    RegisterFile& registers() { return *this; }
    const RegisterFile& registers() const { return *this; }

    void insertData(const std::string& fileName);
    // Assemble, then (only on success) write the bytes into memory with their narration. A failure
    // reports on standard error, throws LoadError and leaves memory and loadedProgram() as they were.
    // shownLineNumbers: each line's number as the user sees it, where lines were left out (the
    // editor's blank and comment lines); hints that name another line use it. A long assembly
    // reports to progress, which may cancel it (AssemblyCancelled).
    void loadProgramLines(std::vector<std::string> lines, std::uint16_t startAddress,
                          Syntax syntax = Syntax::STANDARD, NumberRadix radix = NumberRadix::DECIMAL,
                          std::vector<std::size_t> shownLineNumbers = {}, AssemblyProgress progress = {});
    void loadProgramFile(std::string path, std::uint16_t startAddress, Syntax syntax = Syntax::STANDARD,
                         NumberRadix radix = NumberRadix::DECIMAL, AssemblyProgress progress = {});
    // A memory image (Intel HEX or binary), loaded all or nothing like a program; its listing is
    // disassembled and the run starts at the first address it loads.
    void loadProgramImage(const std::string& path, ProgramFormat format);
    // The last program loaded successfully: its lines with addresses and bytes (lineAddresses()),
    // symbols and start address.
    const Assembly& loadedProgram() const { return program; }
    void setStart(std::uint16_t startAddress, std::string memoryFileName);
    // Fetches the opcode at pc (narrated) and executes it. Does not look at the halted flag.
    void executeNext();
    // executeNext over and over: up to maxSteps steps, until the machine halts (looked at before
    // each step) or pc leaves range. A quiet run of a machine without journal, devices or
    // interrupt lines takes a path that asks none of their questions per instruction.
    struct Burst {
        std::uint64_t steps = 0;
        std::uint16_t lastPc = 0; // the pc of the last step, when there was one
    };
    Burst run(std::uint64_t maxSteps, CodeRange range = {});
    // A watcher told before and after every step (sim/step_observer.h), or null for none. The
    // machine does not own it.
    void observe(StepObserver* watcher) { observer = watcher; }
    const StepObserver* observing() const { return observer; }
    // The watcher asks to stop the run after the step just done.
    bool stopRequested() const { return observer != nullptr && observer->wantsStop(); }
    // RESET IN: registers, flags, stack pointer, program counter, halted flag, interrupt enable
    // and the interrupt logic to their initial values, the latched outputs cleared and the board's
    // devices reset; memory, the port device and the wiring (cpu.h) are kept.
    void reset();
    bool isHalted() const { return halted; }
    // The T-state count starts again from 0: a kit's monitor has just handed the machine to the
    // program, and its own start-up steps are not the program's.
    void restartClock() { tStateCount = 0; }
    // The narration switch behind the window's "Narrate" checkbox and kestrin-run --quiet. Off,
    // nothing of the run is narrated. The CPU rules are Cpu::setRules.
    void setNarration(bool on) { console::setNarrating(on); }
    bool narration() const { return console::narrating(); }

    // --- What the window's debugger reads. ---

    // T-states of the instructions executed since the last reset(), as the 8085 data sheet counts
    // them (a conditional jump, call or return costs more when taken).
    std::uint64_t tStates() const { return tStateCount; }

    // The undo journal: while it is on, every executed instruction records what it changes
    // (registers, flags, SP, PC, halted flag, T-states, and the old value of every memory byte it
    // writes), for the last UNDO_DEPTH instructions. Off by default (the runner does not need it);
    // reset() empties it.
    static constexpr std::size_t UNDO_DEPTH = 100000;
    void setJournal(bool on);
    // Undoes the last executed instruction; false when the journal holds none.
    bool stepBack();
    std::size_t undoableSteps() const;
    // The debugger's edits, made between instructions: registers (flags, SP and PC among them) set
    // to new values, or one byte of memory. With the journal on, each is a step of its own that
    // Step Back undoes, without counting as an executed instruction. A new PC ends a HLT: the
    // machine goes on from there.
    void editRegisters(const RegisterValues& edited);
    void editMemory(std::uint16_t address, std::uint8_t value);
    // The next stepBack() undoes an edit rather than an executed instruction.
    bool undoesEdit() const;
    // Memory was filled or cleared whole (Clear Memory, Load Memory): the instructions before
    // cannot be undone any more, as their old bytes no longer mean anything.
    void memoryReplaced() { forgetHistory(); }
    // The addresses the last executed instruction wrote, in order (PUSH, CALL, STA, MOV M, ...).
    const std::vector<std::uint16_t>& lastWrites() const;

    // Why the last executed instruction left a flag as it is, in the words of the flag rules that
    // set it: "Z set: the result 00 is zero", "CY kept: INR leaves the carry alone",
    // "P set: 0C has an even number of 1 bits". Empty before the first instruction.
    enum class Flag { S, Z, AC, P, CY };
    std::string explainFlag(Flag flag) const;

    ProgramLoader loader;
    std::string memoryFile;

  private:
    void writeProgram(std::uint16_t address, std::uint8_t value) { ram.write(address, value); }

    // One executed instruction in the undo journal: the machine state before it and the old value
    // of every byte it wrote.
    struct UndoEntry {
        std::uint64_t tStates;
        RegisterValues registers;
        CpuRules rules; // the layout of registers.flags
        std::uint8_t writeCount;
        Memory::WriteRecord writes[Memory::MAX_RECORDED];
        FlagNote note; // the flag note of the instruction before this one
        bool wroteOutput;
        std::uint8_t outputPort;
        std::optional<std::uint8_t> outputBefore;
        bool edit; // a user's edit, not an executed instruction
    };
    // The journal's next slot, filled with the state before a change, or null while it is off.
    UndoEntry* beginUndoEntry();
    void executeUnobserved();
    // One instruction (or the interrupt taken instead), recording its port write into entry if any.
    void executeStep(UndoEntry* entry);
    void commitUndoEntry(UndoEntry& entry, const Memory::WriteRecord* writes, std::size_t count);
    void rememberPortWrite(UndoEntry& entry, std::uint8_t opcode) const;
    void rememberState(UndoEntry& entry) const;
    void restoreState(const UndoEntry& entry);
    void clearJournal();
    // After a load: memory changed behind the journal's back, so nothing before it can be undone.
    void forgetHistory() {
        ram.forgetWrites();
        clearJournal();
    }
    std::size_t journalSlotBefore(std::size_t slot) const { return (slot + UNDO_DEPTH - 1) % UNDO_DEPTH; }

    Assembly program;
    StepObserver* observer = nullptr;
    // A ring of UNDO_DEPTH entries while the journal is on, empty while it is off.
    std::vector<UndoEntry> journal;
    std::size_t journalNext = 0;  // the slot the next instruction fills
    std::size_t journalCount = 0; // entries that can be undone
    mutable std::vector<std::uint16_t> writtenAddresses;
};
