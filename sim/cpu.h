#pragma once
// The processor core: the register file (with the interrupt mask and the halted flag) plus main
// memory, the port device and the execution engine.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "io/port_device.h"
#include "isa/cpu_rules.h"
#include "sim/device_board.h"
#include "sim/flags.h"
#include "sim/memory.h"
#include "sim/port_activity.h"
#include "sim/registers.h"

enum class OpcodeGroup : std::uint8_t; // isa/opcode_grid.h

// Which flag rule the last instruction ran, for the debugger's explanations.
enum class FlagRule : std::uint8_t {
    NOTHING_YET,      // no instruction since the last reset
    NONE,             // the instruction changes no flag
    ADD,              // a + v + carryIn (ADD, ADC, ADI, ACI)
    SUBTRACT,         // a - v - carryIn (SUB, SBB, SUI, SBI, CMP, CPI)
    AND,              // ANA, ANI
    OR_XOR,           // ORA, ORI, XRA, XRI
    INCREMENT,        // INR under the data sheet's rules
    DECREMENT,        // DCR
    DECREMENT16,      // DCX under this machine's rules
    DECIMAL_ADJUST,   // DAA
    ADD16,            // DAD
    ROTATE,           // RLC, RRC, RAL, RAR
    SET_CARRY,        // STC
    COMPLEMENT_CARRY, // CMC
    LOAD_FLAGS,       // POP PSW
};

// What the last flag rule computed: enough to say afterwards why each flag is as it is, stored in
// eight bytes so that keeping it costs a run next to nothing. The sentences are built from it only
// when asked.
struct FlagNote {
    std::uint8_t opcode = 0;
    FlagRule rule = FlagRule::NOTHING_YET;
    std::uint8_t changed = 0; // the flags the rule rewrote, as FLAG_S ... FLAG_CY
    std::uint8_t a = 0;       // the accumulator (or the value stepped) before the rule
    std::uint8_t v = 0;       // the operand as the rule used it
    std::uint8_t carryIn = 0; // the carry or borrow the rule added in (0 or 1)
    std::uint16_t result = 0; // the value S, Z and P were taken from
};
static_assert(sizeof(FlagNote) == 8, "one store per instruction keeps the note");

class Cpu : public RegisterFile {
  public:
    Cpu() = default;

    // Carries out one instruction whose opcode has already been fetched; pc still points at it.
    void execute(std::uint8_t opcode);

    // The instructions a run may execute: count addresses from first (wrapping at FFFFH); the
    // default is all of memory.
    struct CodeRange {
        std::uint16_t first = 0;
        std::uint32_t count = 0x10000;
        bool holds(std::uint16_t address) const {
            return static_cast<std::uint16_t>(address - first) < count;
        }
    };
    // How the engine reaches an opcode's handler (sim/engine.h). Each handler comes in two forms,
    // one for each path an instruction can take to the machine:
    //   CHECKED  asks, at each step of the instruction, whether the narration is on and whether a
    //            device answers for a memory cell;
    //   BARE     knows that neither is the case: a quiet run of a machine without devices.
    enum class Path : std::uint8_t { CHECKED, BARE };
    using Handler = void (*)(Cpu&);
    using HandlerTable = std::array<Handler, 256>;
    using PathHandlers = std::array<HandlerTable, 2>; // by Path

    CpuRules rules() const { return ruleSet; }
    // Switches the rules; the flags already set are carried over into the new layout.
    void setRules(CpuRules newRules);
    const FlagLayout& flagLayout() const { return *layout; }
    static const FlagLayout& layoutOf(CpuRules rules);
    // A flags byte of one set of rules in the layout of another: each flag keeps its state.
    static std::uint8_t translateFlags(std::uint8_t flagsByte, CpuRules from, CpuRules to);

    // The arithmetic and logic unit. Each 8-bit helper computes its result from a and v, rewrites
    // S, Z, P, AC and CY and keeps the unused flag bits; all but cmp8 store the result in a.
    std::uint8_t add8(std::uint8_t v);
    std::uint8_t adc8(std::uint8_t v);
    std::uint8_t sub8(std::uint8_t v);
    std::uint8_t sbb8(std::uint8_t v);
    std::uint8_t and8(std::uint8_t v);
    std::uint8_t or8(std::uint8_t v);
    std::uint8_t xor8(std::uint8_t v);
    std::uint8_t cmp8(std::uint8_t v);
    // Decimal adjust of a after a BCD addition; returns the new a.
    std::uint8_t daa();
    // hl += value; only CY changes.
    void dad(std::uint16_t value);
    // Set or clear Z, S and P from value, each only when its bit (FLAG_Z, FLAG_S, FLAG_P) is in
    // mask.
    void updateSZP(std::uint8_t value, std::uint8_t mask);
    void updateSZP16(std::uint16_t value, std::uint8_t mask);

    // What the last flag rule computed (FlagRule::NONE when the last instruction changed no flag).
    const FlagNote& flagNote() const { return note; }

    // Takes the interrupt the lines ask for now, if the rules have interrupt lines (the Intel 8085's)
    // and one may be taken: pushes pc, jumps to the line's restart address, clears IE and ends a
    // HLT. Returns which line was taken. A program that ended at its stop RST takes none.
    std::optional<InterruptLine> enterInterrupt();
    // Whether the lines have an interrupt the processor would take now (a halted machine wakes).
    bool interruptWaiting() const;
    // The clock runs on while the processor waits in HLT: the T-state count moves to tStates, and
    // the devices' clocks with it.
    void idleUntil(std::uint64_t tStates);

    // --- The wiring around the processor: the lab bench and the board. ---
    // Set by the window, kestrin-run and scripts alike; part of neither a reset nor Step Back (the
    // user's switches stay as the user set them), unlike the interrupt logic and the latched
    // outputs, which are the machine's own state.

    // The switches on an input port, which IN reads; none: IN reads the unconnected port.
    // A chip on that port sees the switches on its pins.
    void setInputPort(std::uint8_t port, std::optional<std::uint8_t> value) {
        latches.inputs[port] = value;
        if (Device* device = board.atPort(port); device && value) device->drivePins(port, *value);
    }
    // A key pressed: the line is raised until its interrupt is taken (a rising edge for RST 7.5).
    // Only the Intel 8085's rules have the lines; under the others nothing happens.
    void raise(InterruptLine line);
    // A switch that keeps a level-sensitive line (RST 6.5, 5.5) high, or lets it go.
    void hold(InterruptLine line, bool high);
    void setSid(bool high) { wiring.sid = high; }
    // RST n (0-7) ends the program for good, as lab kits whose monitor takes RST 1 or RST 5 for
    // "program done"; none: every RST is a call.
    void setStopAtRestart(std::optional<std::uint8_t> number) { wiring.stopAtRestart = number; }
    // The RST n (0-7) the board puts on the bus when INTR is acknowledged and no chip answers INTA.
    void setIntrRestart(std::uint8_t number) { wiring.intrRestart = number & 7; }
    std::uint8_t intrRestart() const { return wiring.intrRestart; }
    // A device wired to the board at its ports, memory range and interrupt input.
    Device& attachDevice(std::unique_ptr<Device> device, const DevicePlacement& placement) {
        return board.attach(std::move(device), placement, ram);
    }
    const DeviceBoard& devices() const { return board; }
    // One device off the board; the others stay as they are.
    void detachDevice(const Device& device) { board.detach(device, ram); }

    // Every device off the board and every ROM range gone: the bare machine again.
    void detachDevices() {
        ram.unmapAll();
        board = DeviceBoard{};
    }

    // The switches on the input ports, and the last byte OUT sent to each port (its LEDs).
    const PortLatches& ports() const { return latches; }
    // Whether a device is wired to the board (its ports, memory or interrupt input).
    bool hasDevices() const { return !board.empty(); }
    bool sid() const { return wiring.sid; }
    bool held(InterruptLine line) const;
    std::optional<std::uint8_t> stopAtRestart() const { return wiring.stopAtRestart; }
    // What the interrupt inputs see now: SID, and RST 6.5 and 5.5 held high by a switch or a device.
    InterruptPins interruptPins() const;
    // The byte RIM would load now, without RIM's own effect (it spends TRAP's saved IE).
    std::uint8_t previewRim() const;

    Memory ram;
    IO io{"New Port"};
    // Every IN and OUT with its T-state, when recording (a reset empties it).
    PortActivity portActivity;

  protected:
    // The flags byte a reset leaves: no flag set, and the bits that always read 1.
    std::uint8_t clearedFlags() const { return layout->alwaysOne; }

    // T-states since the last reset, as the data sheet counts them (isa/timing.h).
    std::uint64_t tStateCount = 0;
    // Counts T-states on; a count moved near 2^64 (a machine idled until a far interrupt) stops at
    // the largest count instead of wrapping round to a small one.
    void chargeTStates(std::uint64_t count) {
        tStateCount = count > UINT64_MAX - tStateCount ? UINT64_MAX : tStateCount + count;
    }
    FlagNote note;
    // What OUT latched on each port: the machine's state, which a reset clears and Step Back puts
    // back. The inputs beside them are the bench's switches.
    PortLatches latches;
    // The clock ran (an instruction, an interrupt's entry, a wait in HLT): the devices tick up to
    // the T-state count and their outputs reach the interrupt inputs. IN and OUT bring the devices
    // up to the end of their instruction first, so that a chip sees the access when it happens.
    // Step Back sets the count back; the devices' clocks do not run backwards.
    void clockDevices(std::uint64_t before) {
        static_cast<void>(before);
        if (board.empty()) return;
        if (tStateCount > devicesClockedTo)
            board.tick(tStateCount - devicesClockedTo, [this](InterruptLine line) { raise(line); });
        devicesClockedTo = tStateCount;
    }
    // Whether a run may take the bare path: no device, whose clock ticks and whose memory answers
    // for the cells, and no interrupt lines to look at before each instruction.
    bool bareMachine() const { return board.empty() && ruleSet == CpuRules::KESTRIN; }
    // The bare path of a quiet run: instructions fetched and dispatched straight from memory, up
    // to maxSteps of them, until HLT or an instruction outside range; lastPc is set to the
    // address of each instruction executed. Returns how many it executed.
    std::uint64_t runBare(std::uint64_t maxSteps, CodeRange range, std::uint16_t& lastPc);
    void catchUpDevices() { clockDevices(tStateCount); }
    void resetDevices() {
        board.reset();
        devicesClockedTo = 0;
    }
    // INTR taken: INTA cycles fetch the instruction a chip (or the board) puts on the bus, and the
    // processor carries out its CALL or RST.
    void acknowledgeIntr();

  private:
    bool intel() const { return ruleSet != CpuRules::KESTRIN; }
    bool carry() const { return (flags & layout->cy) != 0; }

    // The narration switch and memory as a handler on PATH sees them: on the BARE path the
    // narration is off and every address is a plain memory cell.
    template <Path PATH> static bool narrating();
    template <Path PATH> std::uint8_t load(std::uint16_t address);
    template <Path PATH> void store(std::uint16_t address, std::uint8_t value);

    // Register operands in the 8085's numbering: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 M, 7 A, where M
    // is the memory cell at hl. operand and setOperand go through the narrated memory access for
    // M; reg gives the plain cell for M.
    // These and the operand fetches below run for nearly every instruction: they are inline
    // (sim/engine.h), which the instruction groups include.
    inline std::uint8_t& reg(unsigned code);
    template <Path PATH> std::uint8_t operand(unsigned code);
    template <Path PATH> void setOperand(unsigned code, std::uint8_t value);
    // Register pairs: 0 BC, 1 DE, 2 HL (3 is SP or PSW, handled by each instruction).
    struct PairOfRegisters {
        std::uint8_t& high;
        std::uint8_t& low;
        std::uint16_t get() const { return static_cast<std::uint16_t>((high << 8) | low); }
        void set(std::uint16_t value) {
            high = static_cast<std::uint8_t>(value >> 8);
            low = static_cast<std::uint8_t>(value & 0xFF);
        }
    };
    inline PairOfRegisters pair(unsigned code);

    // The three operand fetches. pc points at the opcode on entry and after the instruction on exit.
    template <Path PATH> std::uint8_t fetchByte();
    template <Path PATH> void fetchPair(PairOfRegisters target);
    template <Path PATH> std::uint16_t fetchAddress();

    // A 16-bit value on the stack: high byte at the higher address, low byte at the lower one.
    template <Path PATH> void pushWord(std::uint16_t value);
    template <Path PATH> std::uint16_t popWord();
    // Condition code ccc of the conditional jumps, calls and returns: NZ Z NC C PO PE P M.
    inline bool conditionHolds(unsigned code) const;
    void setFlag(std::uint8_t flag, bool on);
    // A conditional jump, call or return that is taken costs more than one that is not.
    void chargeTaken(std::uint8_t opcode);
    void noteFlags(FlagRule rule, std::uint8_t changed, std::uint8_t before, std::uint8_t v, unsigned carryIn,
                   std::uint16_t result) {
        note = {note.opcode, rule, changed, before, v, static_cast<std::uint8_t>(carryIn), result};
    }
    void storeArithmeticFlags(std::uint8_t result, bool auxCarry, bool carry);
    // The ALU's two adders: a + v + carryIn, and the flags of a - v - borrowIn.
    std::uint8_t addWithCarry(std::uint8_t v, unsigned carryIn);
    std::uint8_t compareWithBorrow(std::uint8_t v, unsigned borrowIn);
    // INR and DCR: the new value, with the flags each set of rules gives them.
    std::uint8_t stepByOne(std::uint8_t value, bool decrement);
    // The four accumulator rotations; through the carry (nine bits) or not (eight bits).
    void rotateLeft(bool throughCarry);
    void rotateRight(bool throughCarry);

    // One handler per opcode value. Each instruction group's file holds its handler template,
    // made for every opcode the grid gives the group (so each bit field of the opcode is a
    // constant in its handler), and the table of them; engine.cpp joins the tables into one.
    template <Path PATH, std::uint8_t OPCODE> void executeDataTransfer();
    template <Path PATH, std::uint8_t OPCODE> void executeAlu();
    template <Path PATH, std::uint8_t OPCODE> void executeArithmetic();
    template <Path PATH, std::uint8_t OPCODE> void executeLogical();
    template <Path PATH, std::uint8_t OPCODE> void executeBranch();
    template <Path PATH, std::uint8_t OPCODE> void executeStackIoControl();
    template <Path PATH, std::uint8_t OPCODE> void executeUndefined();
    // The handler template of GROUP, and its tables made for every opcode of GROUP (both in
    // sim/engine.h), from which each group's file makes its own table.
    template <OpcodeGroup GROUP, Path PATH, std::uint8_t OPCODE> void executeInGroup();
    template <OpcodeGroup GROUP> static constexpr PathHandlers groupHandlers();
    static const PathHandlers DATA_TRANSFER_HANDLERS;
    static const PathHandlers ALU_HANDLERS;
    static const PathHandlers ARITHMETIC_HANDLERS;
    static const PathHandlers LOGICAL_HANDLERS;
    static const PathHandlers BRANCH_HANDLERS;
    static const PathHandlers STACK_IO_CONTROL_HANDLERS;
    static const PathHandlers& handlers();
    // The joined tables, looked up once for the machine so that a dispatch is one indexed call.
    const HandlerTable& checkedHandlers = handlers()[static_cast<std::size_t>(Path::CHECKED)];
    const HandlerTable& bareHandlers = handlers()[static_cast<std::size_t>(Path::BARE)];

    // The undocumented rules (sim/undocumented.cpp): the ten instructions on the undefined
    // opcodes, and V and K after the documented instructions, from the values they started with.
    struct OverflowInputs {
        std::uint8_t a, v;
        bool carry;
        std::uint16_t word;
    };
    OverflowInputs overflowInputs(std::uint8_t opcode);
    void setOverflowFlags(std::uint8_t opcode, const OverflowInputs& before);
    void executeUndocumented(std::uint8_t opcode);

    CpuRules ruleSet = CpuRules::KESTRIN;
    const FlagLayout* layout = &KESTRIN_FLAGS;

    struct LabWiring {
        bool sid = false;
        bool held6_5 = false;
        bool held5_5 = false;
        std::optional<std::uint8_t> stopAtRestart;
        std::uint8_t intrRestart = 7;
    };
    LabWiring wiring;
    DeviceBoard board;
    std::uint64_t devicesClockedTo = 0;
};
