// The ALU group: the eight accumulator operations ADD ADC SUB SBB ANA XRA ORA CMP, each with a
// register or M (10 ooo sss) and with an immediate byte (11 ooo 110, ADI ACI SUI SBI ANI XRI ORI
// CPI). The ooo field picks the same operation in both forms, so one table row serves both.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"
#include "sim/narration.h"

using namespace engine;

namespace {

// The source field of an immediate form: the byte after the opcode, not a register.
constexpr unsigned IMMEDIATE = 8;

// What the narration of one ALU instruction shows.
struct AluStep {
    unsigned from;    // the register code of the operand (6 for M), or IMMEDIATE
    std::uint8_t old; // a before the operation
    std::uint8_t a;   // a after it
    std::uint8_t v;   // the operand (for M the byte read)
    std::uint16_t hl;
    Memory& ram; // SUB M reads its cell again to show it

    std::string name() const { return letter(from); }
    // The operand register after the operation: A itself holds the result.
    std::uint8_t registerAfter() const { return from == REG_A ? a : v; }
};

// ADC, ADI and ACI narrate straight to standard output, without a tag.
void narrateAccumulator(std::string_view instruction, std::uint8_t a) {
    narration::line(instruction, " executed. A = ", a);
}

void narrateAdd(const AluStep& s) {
    if (s.from == REG_M) {
        logAccess("ADD M executed.", s.hl, s.v, MEMORY);
        logValue("ADD M executed.", s.a, s.v, REGISTER);
    } else {
        logValue("ADD " + s.name() + " executed.", s.a, s.from == REG_A ? 0 : s.v, REGISTER);
    }
}
void narrateAdi(const AluStep& s) {
    narrateAccumulator("ADI", s.a);
}

void narrateAdc(const AluStep& s) {
    narrateAccumulator("ADC " + s.name(), s.a);
}
void narrateAci(const AluStep& s) {
    narrateAccumulator("ACI", s.a);
}

// The first line of SUB shows the operand after the instruction: SUB M reads the cell again.
void narrateSub(const AluStep& s) {
    const std::uint8_t shown = s.from == REG_M ? s.ram.read(s.hl) : s.registerAfter();
    logValue("Reg " + s.name() + ": ", shown, 0, REGISTER);
    logValue("SUB " + s.name() + " executed. [A] <- [A]", s.a, s.old, REGISTER);
}
void narrateSui(const AluStep& s) {
    logValue("Immediate Value ", s.v, 0, REGISTER);
    logValue("SUI executed. [A] <- [A]", s.a, s.old, REGISTER);
}

// SBB M shows the byte it subtracted.
void narrateSbb(const AluStep& s) {
    logValue("Reg " + s.name() + ":", s.from == REG_M ? s.v : s.registerAfter(), 0, REGISTER);
    logValue("SBB " + s.name() + " executed. [A] <- [A] - [" + s.name() + "] - CY", s.a, s.old, REGISTER);
}
void narrateSbi(const AluStep& s) {
    logValue("Immediate Value:", s.v, 0, REGISTER);
    logValue("SBI executed. [A] <- [A] - value - CY", s.a, 0, REGISTER);
}

void narrateAna(const AluStep& s) {
    if (s.from == REG_M) logAccess("ANA M executed.", s.hl, s.v, MEMORY);
    if (s.from == REG_A)
        logValue("ANA A executed.", s.a, 0, REGISTER);
    else
        logValue("ANA " + s.name() + " executed.  => [" + s.name() + "] - [A] : ", s.v, s.a, REGISTER);
}
// ANI shows the accumulator as it was before the operation.
void narrateAni(const AluStep& s) {
    logValue("original [A]: ", s.old, 0, REGISTER);
    logValue("ANI executed.  => [A] - val : ", s.a, s.v, REGISTER);
}

void narrateXra(const AluStep& s) {
    logDisplay("XRA " + s.name() + " executed. [A] <- [A]", s.a, s.old, BYTE_BYTE);
}
void narrateXri(const AluStep& s) {
    logDisplay("XRI executed. [A] <- [A]", s.a, s.old, BYTE_BYTE);
}

void narrateOra(const AluStep& s) {
    if (s.from == REG_M) {
        logAccess("ORA M executed. A |=  memory value.", s.hl, s.v, MEMORY);
        logValue("ORA M executed.", s.a, 0, REGISTER);
    } else if (s.from == REG_A) {
        logValue("ORA A executed. A |=  itself.", s.a, 0, REGISTER);
    } else {
        logValue("ORA " + s.name() + " executed. A |=  register " + s.name() + ".", s.a, s.v, REGISTER);
    }
}
void narrateOri(const AluStep& s) {
    logValue("ORI executed. A |= val.", s.a, s.v, REGISTER);
}

void narrateCmp(const AluStep& s) {
    if (s.from == REG_M) logAccess("CMP M executed.", s.hl, s.v, MEMORY);
    logValue("CMP " + s.name() + " executed.", s.v, 0, REGISTER);
}
// CPI narrates at the memory level.
void narrateCpi(const AluStep& s) {
    logValue("CPI executed.", s.v, 0, MEMORY);
}

struct AluOperation {
    std::uint8_t (Cpu::*apply)(std::uint8_t);
    void (*narrateRegisterForm)(const AluStep&);
    void (*narrateImmediateForm)(const AluStep&);
};

// In the order of the ooo field.
constexpr AluOperation ALU_OPERATIONS[8] = {
    {&Cpu::add8, narrateAdd, narrateAdi}, // 000 ADD, ADI
    {&Cpu::adc8, narrateAdc, narrateAci}, // 001 ADC, ACI
    {&Cpu::sub8, narrateSub, narrateSui}, // 010 SUB, SUI
    {&Cpu::sbb8, narrateSbb, narrateSbi}, // 011 SBB, SBI
    {&Cpu::and8, narrateAna, narrateAni}, // 100 ANA, ANI
    {&Cpu::xor8, narrateXra, narrateXri}, // 101 XRA, XRI
    {&Cpu::or8, narrateOra, narrateOri},  // 110 ORA, ORI
    {&Cpu::cmp8, narrateCmp, narrateCpi}, // 111 CMP, CPI
};

} // namespace

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeAlu() {
    constexpr std::uint8_t opcode = OPCODE;
    const AluOperation& operation = ALU_OPERATIONS[(opcode >> 3) & 7];
    // 11 ooo 110 takes the byte after the opcode; 10 ooo sss a register or M.
    const bool immediate = (opcode & 0xC0) == 0xC0;
    const unsigned from = immediate ? IMMEDIATE : source(opcode);
    const std::uint8_t old = a;
    const std::uint8_t v = immediate ? fetchByte<PATH>() : operand<PATH>(from);
    (this->*operation.apply)(v);
    if (!immediate) ++pc;
    if (!narrating<PATH>()) return;
    const AluStep step{from, old, a, v, word(h, l), ram};
    (immediate ? operation.narrateImmediateForm : operation.narrateRegisterForm)(step);
}

constinit const Cpu::PathHandlers Cpu::ALU_HANDLERS = groupHandlers<OpcodeGroup::ALU>();
