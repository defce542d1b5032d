#include "app/control/kit_control.h"

#include <charconv>
#include <utility>

#include "app/control/kit_panel.h"
#include "sim/kestrin.h"

namespace {

// Where the next program without ORG goes: Load at, else the board's user RAM, else 0000H.
std::uint16_t loadAddress(const MainLoopState& loop, const GuiState& gui) {
    if (const auto at = gui.kit.loadAt()) return *at;
    return loop.kit ? loop.kit->board.userRam : 0;
}

void chooseBoard(const std::string& name, MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    KitReport& report = gui.report.kit;
    report.error.clear();
    gui.console.lines.beginGroup(false);
    if (name.empty()) {
        removeBoard(simulator);
        loop.kit.reset();
        report = KitReport{};
        gui.kit.board.clear();
    } else {
        std::string error;
        std::optional<Board> board = findBoard(name, error);
        std::optional<Kit> kit;
        if (board) kit = fitBoard(simulator, *board, error);
        if (!kit) {
            loop.kit.reset();
            report = KitReport{};
            report.error = error;
            gui.kit.board.clear();
        } else {
            loop.kit = std::move(*kit);
            report.board = loop.kit->board.name.empty() ? name : loop.kit->board.name;
            report.hasKeypad = loop.kit->keypad != nullptr;
            report.userRam = loop.kit->board.userRam;
            gui.kit.board = name;
            gui.kit.bringToFront = true;
        }
    }
    // A new machine around the processor: the program on it is gone, and the run starts afresh.
    simulator.reset();
    gui.unloadProgram();
    gui.report.program.source = ProgramSource();
    loop.steps = 0;
}

} // namespace

std::optional<std::uint16_t> KitPanel::loadAt() const {
    const std::string_view text(loadAtText);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

void takeKitRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
    if (std::optional<std::string> board = std::exchange(asked.board, std::nullopt))
        chooseBoard(*board, loop, gui, simulator);
    for (const std::string& word : asked.padKeys)
        if (const PadKey* key = padKeyNamed(word); key && loop.kit) loop.kit->press(simulator, *key);
    asked.padKeys.clear();
    loop.startAddress = loadAddress(loop, gui);
}

void startOnKit(const MainLoopState& loop, kestrin& simulator) {
    if (loop.kit) loop.kit->startProgram(simulator, simulator.pc);
}

void reportKit(const MainLoopState& loop, GuiState& gui) {
    if (!loop.kit) return;
    gui.report.kit.digits = loop.kit->digits();
    LoadedProgram& program = gui.report.program;
    if (!program.fileLoaded)
        gui.programLoaded(
            ProgramSource(),
            {ListedLine{1, std::uint16_t{0}, "; the kit's monitor, in ROM: it starts at RESET (0000H)"}});
}

// Board=kit (or a board file) and LoadAt=2000: a board that no longer fits is told in the Kit tab.
void KitPanel::readSetting(std::string_view line, Requests& requests) {
    constexpr std::string_view BOARD = "Board=", LOAD_AT = "LoadAt=";
    if (line.starts_with(BOARD) && line.size() > BOARD.size())
        requests.chooseBoard(std::string(line.substr(BOARD.size())));
    if (line.starts_with(LOAD_AT) && line.size() - LOAD_AT.size() < sizeof loadAtText) {
        const std::string_view text = line.substr(LOAD_AT.size());
        text.copy(loadAtText, text.size());
        loadAtText[text.size()] = '\0';
        if (!loadAt()) loadAtText[0] = '\0';
    }
}

void KitPanel::writeSettings(std::string& out, const kestrin&) const {
    if (!board.empty()) out += "Board=" + board + "\n";
    if (loadAt()) out += std::string("LoadAt=") + loadAtText + "\n";
}
