#include "board/kit.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "asm/intel_hex.h"
#include "asm/program_image.h"
#include "asm/source_file.h"

extern const unsigned char kitMonitorHex[];
extern const std::size_t kitMonitorHex_size;

namespace {

constexpr PadAction KEY = PadAction::KEY;

// The 8279 codes: hex keys on scan rows 0 and 1 (00H-0FH), command keys on row 2 (10H-15H).
constexpr std::array<PadKey, 24> PAD = {{
    {"RESET", "RESET", PadAction::RESET, 0, "RESET on every kit: the monitor starts again", 'z'},
    {"VECT INTR", "VECT", PadAction::VECT_INTR, 0,
     "VECT INTR, INT or KBINT: an interrupt (RST 7.5 on the kit)", 'i'},
    {"C", "C", KEY, 0x0C, "register C", 'c'},
    {"D", "D", KEY, 0x0D, "register D", 'd'},
    {"E", "E", KEY, 0x0E, "register E", 'e'},
    {"F", "F", KEY, 0x0F, "register F (the flags)", 'f'},
    {"SINGLE STEP", "STEP", KEY, 0x15, "SINGLE STEP, STEP or SI (needs a timer; this monitor has none)", 's'},
    {"GO", "GO", KEY, 0x12, "GO or G: run from an address (EXEC starts it)", 'g'},
    {"8", "8", KEY, 0x08, "register H", '8'},
    {"9", "9", KEY, 0x09, "register L", '9'},
    {"A", "A", KEY, 0x0A, "register A", 'a'},
    {"B", "B", KEY, 0x0B, "register B", 'b'},
    {"SUBST MEM", "SUBST", KEY, 0x13, "SUBST MEM, MEM or SET: examine and change memory", 'm'},
    {"EXAM REG", "EXREG", KEY, 0x14, "EXAM REG, EXREG or REG: examine and change registers", 'r'},
    {"4", "4", KEY, 0x04, "SPH: the stack pointer's high byte", '4'},
    {"5", "5", KEY, 0x05, "SPL: the stack pointer's low byte", '5'},
    {"6", "6", KEY, 0x06, "PCH: the program counter's high byte", '6'},
    {"7", "7", KEY, 0x07, "PCL: the program counter's low byte", '7'},
    {"NEXT", "NEXT", KEY, 0x11, "NEXT, INR or ',': store and go on to the next", 'n'},
    {"EXEC", "EXEC", KEY, 0x10, "EXEC, '.' or FILL: store and finish; with GO, run", 'x'},
    {"0", "0", KEY, 0x00, "", '0'},
    {"1", "1", KEY, 0x01, "", '1'},
    {"2", "2", KEY, 0x02, "", '2'},
    {"3", "3", KEY, 0x03, "", '3'},
}};

// Segments as the monitor writes them: bit 0 a ... bit 6 g; bit 7, the decimal point, is no part
// of a digit's shape.
constexpr std::array<std::uint8_t, 16> HEX_SEGMENTS = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                                       0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

bool sameWord(std::string_view x, std::string_view y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return std::toupper(static_cast<unsigned char>(p)) ==
                      std::toupper(static_cast<unsigned char>(q));
           });
}

std::vector<PlacedByte> monitorBytes(const Board& board) {
    if (board.monitor == BUILT_IN_MONITOR)
        return readIntelHex({reinterpret_cast<const char*>(kitMonitorHex), kitMonitorHex_size}).bytes;
    const std::filesystem::path path = board.folder / board.monitor;
    const std::string content = readFileBytes(path.string(), MAX_BINARY_IMAGE * 4);
    if (formatByExtension(path.string()) == ProgramFormat::INTEL_HEX) return readIntelHex(content).bytes;
    std::vector<PlacedByte> bytes = readBinaryImage(content);
    const std::uint16_t base = board.rom.empty() ? 0 : board.rom.front().first;
    for (PlacedByte& each : bytes)
        each.address = static_cast<std::uint16_t>(each.address + base);
    return bytes;
}

bool attachAll(kestrin& machine, const Board& board, Kit& kit, std::string& error) {
    for (const DeviceLine& chipLine : board.devices) {
        const DeviceKind* kind = findDeviceKind(chipLine.kind);
        if (!kind) return attachDevice(machine, chipLine, error); // says which kinds there are
        auto placed = kind->build(chipLine, error);
        if (!placed) return false;
        Device& device = machine.attachDevice(std::move(placed->device), placed->placement);
        if (auto* keypad = dynamic_cast<Intel8279*>(&device); keypad && !kit.keypad) kit.keypad = keypad;
    }
    return true;
}

} // namespace

std::span<const PadKey> padKeys() {
    return PAD;
}

const PadKey* padKeyNamed(std::string_view name) {
    for (const PadKey& key : PAD)
        if (sameWord(key.word, name) || sameWord(key.label, name)) return &key;
    return nullptr;
}

char digitCharacter(std::uint8_t segments) {
    segments &= 0x7F;
    if (segments == 0) return ' ';
    const auto found = std::find(HEX_SEGMENTS.begin(), HEX_SEGMENTS.end(), segments);
    return found == HEX_SEGMENTS.end() ? '?' : "0123456789ABCDEF"[found - HEX_SEGMENTS.begin()];
}

void Kit::press(kestrin& machine, const PadKey& key) const {
    switch (key.action) {
    case PadAction::KEY:
        if (keypad) keypad->pressKey(key.code);
        break;
    case PadAction::RESET: machine.reset(); break;
    case PadAction::VECT_INTR:
        if (board.vectIntr) machine.raise(*board.vectIntr);
        break;
    }
}

std::array<std::uint8_t, 6> Kit::digits() const {
    std::array<std::uint8_t, 6> shown{};
    if (keypad)
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i] = keypad->shownDigit(i);
    return shown;
}

std::string displayLineOf(const std::array<std::uint8_t, 6>& digits) {
    std::string line = "DISPLAY ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == 4) line += ' ';
        line += digitCharacter(digits[i]);
    }
    return line;
}

std::string Kit::displayLine() const {
    return displayLineOf(digits());
}

void Kit::startProgram(kestrin& machine, std::uint16_t start) const {
    // Enough for any monitor's start-up; one that never waits for a key stops here all the same.
    constexpr int START_UP_STEPS = 100000;
    const bool narrating = machine.narration();
    machine.setNarration(false);
    machine.reset();
    for (int step = 0; step < START_UP_STEPS && keypad && !keypad->waitingForKey() && !machine.isHalted();
         ++step)
        machine.executeNext();
    machine.setNarration(narrating);
    if (keypad) keypad->endKeyWait();
    machine.pc = start;
    if (board.monitor == BUILT_IN_MONITOR)
        machine.sp = static_cast<std::uint16_t>(machine.memory()[MONITOR_SAVED_SP_CELL] |
                                                machine.memory()[MONITOR_SAVED_SP_CELL + 1] << 8);
    machine.halted = false;
    machine.restartClock();
    machine.memoryReplaced();
}

std::optional<Kit> fitBoard(kestrin& machine, const Board& board, std::string& error) {
    removeBoard(machine);
    machine.setRules(CpuRules::INTEL_8085);
    Kit kit;
    kit.board = board;
    std::vector<PlacedByte> monitor;
    try {
        if (!board.monitor.empty()) monitor = monitorBytes(board);
    } catch (const std::exception& fault) {
        error = "the monitor " + board.monitor + " cannot be loaded: " + fault.what();
        return std::nullopt;
    }
    if (!attachAll(machine, board, kit, error)) {
        removeBoard(machine);
        return std::nullopt;
    }
    Memory& memory = machine.memory();
    for (const PlacedByte& each : monitor)
        memory[each.address] = each.value;
    if (board.monitor == BUILT_IN_MONITOR) {
        memory[MONITOR_USER_RAM_CELL] = static_cast<std::uint8_t>(board.userRam);
        memory[MONITOR_USER_RAM_CELL + 1] = static_cast<std::uint8_t>(board.userRam >> 8);
    }
    for (const BoardRange& rom : board.rom)
        memory.mapRom(rom.first, unsigned{rom.last} - rom.first + 1, rom.writes);
    machine.reset();
    machine.memoryReplaced();
    return kit;
}

void removeBoard(kestrin& machine) {
    machine.detachDevices();
}
