#pragma once
// The 8085's interrupt inputs beside INTR, as the Intel data sheet has them. Four lines, each with
// its own restart address, in falling priority:
//
//     TRAP     0024H  taken whatever IE and the masks say (it cannot be masked)
//     RST 7.5  003CH  edge-triggered: a rising edge sets a latch, even while masked or disabled;
//                     the latch is cleared when the interrupt is taken or by SIM with bit 4
//     RST 6.5  0034H  level-sensitive: taken while the line is high, IE is set and it is unmasked
//     RST 5.5  002CH  the same
//
// SIM (accumulator to the interrupt logic):  7 SOD  6 SOE  5 -  4 R7.5  3 MSE  2 M7.5  1 M6.5  0 M5.5
//   MSE (mask set enable) loads the masks from bits 2-0 (1 = masked); R7.5 clears the 7.5 latch;
//   SOE (serial output enable) copies bit 7 to the SOD pin.
// RIM (interrupt logic to the accumulator):  7 SID  6 I7.5  5 I6.5  4 I5.5  3 IE  2 M7.5  1 M6.5  0 M5.5
//   I7.5 is the latch, I6.5 and I5.5 the lines as they are; after a TRAP, IE reads as it was before
//   the TRAP cleared it, so that the service routine can put it back.
//
// Taking an interrupt clears IE and works like a CALL to the restart address: twelve T-states. EI
// lets interrupts in only after the instruction that follows it, so that EI; RET returns before
// the next interrupt is taken. That delay is IE's own: TRAP, which the data sheet has "unaffected
// by any mask or Interrupt Enable", is taken right after EI as after any other instruction.
//
// INTR, the fifth input, is the lowest in priority and the general-purpose one: level-sensitive,
// let in by IE alone (no SIM mask), and it has no restart address of its own. The processor
// answers it with INTA cycles in which an outside chip puts an instruction on the data bus: an
// 8259 a CALL with its vector (three INTA cycles, eighteen T-states in all), a plain board an RST n
// (one cycle, twelve T-states; with nothing driving the bus the pull-ups read FFH, RST 7).
//
// RESET IN (the kit's reset key) clears IE and the RST 7.5 flip-flop: Intel's 8080/8085 Assembly
// Language Programming Manual has the flip-flop "set until reset by 1) issuing a RESET to the
// 8085, 2) recognizing the interrupt, or 3) setting accumulator bit 4 and executing a SIM".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class InterruptLine : std::uint8_t { TRAP, RST7_5, RST6_5, RST5_5, INTR };

struct InterruptLineFacts {
    InterruptLine line;
    std::string_view name;   // as the narration and the window say it: "RST 7.5"
    std::string_view option; // as kestrin-run's --interrupt takes it: "7.5"
    std::uint16_t vector;    // the restart address (INTR's comes from the bus: RST 7's by default)
    std::uint8_t maskBit;    // SIM/RIM bit of its mask (0 for TRAP, which has none)
    std::uint8_t pendingBit; // RIM bit that shows it waiting (0 for TRAP)
};

// In priority order, highest first.
inline constexpr std::array<InterruptLineFacts, 5> INTERRUPT_LINES = {{
    {InterruptLine::TRAP, "TRAP", "trap", 0x0024, 0x00, 0x00},
    {InterruptLine::RST7_5, "RST 7.5", "7.5", 0x003C, 0x04, 0x40},
    {InterruptLine::RST6_5, "RST 6.5", "6.5", 0x0034, 0x02, 0x20},
    {InterruptLine::RST5_5, "RST 5.5", "5.5", 0x002C, 0x01, 0x10},
    {InterruptLine::INTR, "INTR", "intr", 0x0038, 0x00, 0x00},
}};

inline constexpr const InterruptLineFacts& factsOf(InterruptLine line) {
    return INTERRUPT_LINES[static_cast<std::size_t>(line)];
}

// The T-states the 8085 spends taking an interrupt: the restart's opcode cycle and two stack writes.
inline constexpr std::uint8_t INTERRUPT_T_STATES = 12;

// What the wiring outside the processor holds on its input pins now: switches and devices, not the
// processor's state, so Step Back leaves it as it is.
struct InterruptPins {
    bool sid = false;      // the serial input pin that RIM reads
    bool high6_5 = false;  // RST 6.5 held high
    bool high5_5 = false;  // RST 5.5 held high
    bool highIntr = false; // INTR held high (an 8259's INT)
};

// The interrupt logic's state: part of the machine, saved and restored by Step Back. A raised line
// is a request that lasts until it is taken (a key on the kit, kestrin-run's --interrupt).
struct InterruptState {
    std::uint8_t masks = 0; // M7.5 M6.5 M5.5 in bits 2-0, as SIM loads them
    // One bit each: the journal keeps a copy of this state for every instruction.
    bool trap : 1 = false;            // TRAP raised and not yet taken
    bool latch7_5 : 1 = false;        // RST 7.5's edge latch
    bool line6_5 : 1 = false;         // RST 6.5 raised until taken
    bool line5_5 : 1 = false;         // RST 5.5 raised until taken
    bool intr : 1 = false;            // INTR raised until taken
    bool sod : 1 = false;             // the serial output pin that SIM sets
    bool enableDelay : 1 = false;     // EI was the last instruction: no maskable line before the next
    bool trapSavedEnable : 1 = false; // TRAP was taken: IE as it was, for the next RIM
    bool enabledBeforeTrap : 1 = false;

    bool operator==(const InterruptState&) const = default;

    // A rising edge on a line (or a raise that lasts until the interrupt is taken).
    void raise(InterruptLine line);
    bool isMasked(InterruptLine line) const { return (masks & factsOf(line).maskBit) != 0; }
    // Raised, latched, or (RST 6.5 and 5.5) held high by the pins.
    bool isRaised(InterruptLine line, InterruptPins pins) const;
    // The line whose interrupt the processor takes now, with interrupts enabled or not.
    std::optional<InterruptLine> next(bool interruptsEnabled, InterruptPins pins) const;
    // The line was taken: its request is spent (a line the pins hold high stays high).
    void taken(InterruptLine line);

    // RESET IN: no request, latch, delay or saved IE survives it, the masks are clear and SOD is
    // low, as at power-on.
    void resetIn() { *this = InterruptState{}; }

    // SIM with the accumulator's byte; RIM's byte with the interrupt enable as it is. RIM spends
    // TRAP's saved IE; peekInterruptMask reads the same byte and changes nothing.
    void setInterruptMask(std::uint8_t accumulator);
    std::uint8_t readInterruptMask(bool interruptsEnabled, InterruptPins pins);
    std::uint8_t peekInterruptMask(bool interruptsEnabled, InterruptPins pins) const;
};
