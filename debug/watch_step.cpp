#include "debug/watch_step.h"

#include "asm/disassembler.h"
#include "sim/flags.h"
#include "sim/kestrin.h"

namespace {

constexpr std::uint8_t IN = 0xDB, OUT = 0xD3;

// 11 xxx yyy: the branch and stack corner of the opcode grid.
constexpr bool topQuarter(std::uint8_t opcode) {
    return (opcode & 0xC0) == 0xC0;
}

} // namespace

namespace stack_kind {

bool pushes(const WatchedStep& step) {
    if (step.interrupt) return true;
    const std::uint8_t op = step.opcode();
    const bool push = topQuarter(op) && (op & 0x0F) == 0x05;                 // PUSH rp: 11 rp 0101
    const bool rst = topQuarter(op) && (op & 0x07) == 0x07;                  // RST n: 11 nnn 111
    const bool call = op == 0xCD || (topQuarter(op) && (op & 0x07) == 0x04); // CALL, Ccc
    return push || rst || (call && step.after.sp == static_cast<std::uint16_t>(step.before.sp - 2));
}

bool pops(const WatchedStep& step) {
    if (step.interrupt) return false;
    const std::uint8_t op = step.opcode();
    const bool pop = topQuarter(op) && (op & 0x0F) == 0x01;                 // POP rp: 11 rp 0001
    const bool ret = op == 0xC9 || (topQuarter(op) && (op & 0x07) == 0x00); // RET, Rcc
    return pop || (ret && step.after.sp == static_cast<std::uint16_t>(step.before.sp + 2));
}

std::uint8_t testedFlag(std::uint8_t opcode) {
    const unsigned low = opcode & 0x07;
    if (!topQuarter(opcode) || (low != 0 && low != 2 && low != 4)) return 0;
    // ccc: NZ Z NC C PO PE P M, a flag for each pair
    static constexpr std::uint8_t TESTED[4] = {FLAG_Z, FLAG_CY, FLAG_P, FLAG_S};
    return TESTED[(opcode >> 4) & 0x03];
}

} // namespace stack_kind

void StepWatch::begin(const kestrin& machine) {
    const Memory& memory = machine.memory();
    current = WatchedStep{};
    current.before = machine.values();
    current.pc = machine.pc;
    current.interrupt = machine.interruptWaiting();
    tStatesBefore = machine.tStates();
    for (int i = 0; i < 3; ++i)
        current.bytes[i] = memory[static_cast<std::uint16_t>(machine.pc + i)];
    current.size = current.interrupt ? 0 : instructionSize(current.bytes[0]);
    if (current.interrupt) return;
    noteDataReads(memory);
    if (current.opcode() == IN || current.opcode() == OUT) {
        current.portIn = current.opcode() == IN;
        current.portOut = !current.portIn;
        current.port = current.bytes[1];
        current.portValue = machine.a; // OUT's; IN's is read after the step
    }
}

const WatchedStep& StepWatch::end(const kestrin& machine) {
    const Memory& memory = machine.memory();
    current.after = machine.values();
    current.tStates = machine.tStates() - tStatesBefore;
    current.writeCount = 0;
    for (std::size_t i = 0; i < memory.recordedCount() && i < current.writes.size(); ++i) {
        const std::uint16_t address = memory.recordedWrites()[i].address;
        current.writes[current.writeCount++] = {address, memory[address]};
    }
    if (current.portIn) current.portValue = machine.a;
    // A conditional return that was not taken read nothing.
    const std::uint8_t op = current.opcode();
    if ((op & 0xC7) == 0xC0 && !stack_kind::pops(current)) current.readCount = 0;
    return current;
}

void StepWatch::addRead(const Memory& memory, std::uint16_t address) {
    if (current.readCount < current.reads.size())
        current.reads[current.readCount++] = {address, memory[address]};
}

// The data the instruction reads, from the registers before it: M at HL, LDAX's pair, LDA's and
// LHLD's address, and the stack top for POP, RET and XTHL.
void StepWatch::noteDataReads(const Memory& memory) {
    const std::uint8_t op = current.opcode();
    const RegisterValues& r = current.before;
    const auto hl = static_cast<std::uint16_t>(r.h << 8 | r.l);
    const auto address = static_cast<std::uint16_t>(current.bytes[2] << 8 | current.bytes[1]);
    const bool movFromM = (op & 0xC7) == 0x46 && op != 0x76;               // MOV r,M: 01 ddd 110
    const bool aluM = (op & 0xC7) == 0x86;                                 // ADD M ... CMP M: 10 ooo 110
    if (movFromM || aluM || op == 0x34 || op == 0x35) addRead(memory, hl); // and INR M, DCR M
    if (op == 0x0A) addRead(memory, static_cast<std::uint16_t>(r.b << 8 | r.c)); // LDAX B
    if (op == 0x1A) addRead(memory, static_cast<std::uint16_t>(r.d << 8 | r.e)); // LDAX D
    if (op == 0x3A) addRead(memory, address);                                    // LDA
    if (op == 0x2A) {                                                            // LHLD
        addRead(memory, address);
        addRead(memory, static_cast<std::uint16_t>(address + 1));
    }
    const bool pop = (op & 0xCF) == 0xC1;
    const bool ret = op == 0xC9 || (op & 0xC7) == 0xC0;
    if (pop || ret || op == 0xE3) { // and XTHL
        addRead(memory, r.sp);
        addRead(memory, static_cast<std::uint16_t>(r.sp + 1));
    }
}
