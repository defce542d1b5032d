#include "board/board_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

extern const unsigned char kitBoardText[];
extern const std::size_t kitBoardText_size;
extern const unsigned char labBoardText[];
extern const std::size_t labBoardText_size;

namespace {

struct BoardFault {
    toml::source_position where;
    std::string message;
};

[[noreturn]] void fail(const toml::node& at, const std::string& message) {
    throw BoardFault{at.source().begin, message};
}

void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : table)
        if (std::find(known.begin(), known.end(), key.str()) == known.end())
            fail(value, "unknown key \"" + std::string(key.str()) + "\"");
}

std::uint64_t number(const toml::node& node, const std::string& what, std::uint64_t max) {
    const toml::value<std::int64_t>* value = node.as_integer();
    if (!value || value->get() < 0 || static_cast<std::uint64_t>(value->get()) > max)
        fail(node, what + " must be a whole number from 0 to " + std::to_string(max));
    return static_cast<std::uint64_t>(value->get());
}

std::uint16_t address(const toml::node& node, const std::string& what) {
    return static_cast<std::uint16_t>(number(node, what, 0xFFFF));
}

std::string text(const toml::node& node, const std::string& what) {
    if (const auto value = node.value<std::string>()) return *value;
    fail(node, what + " must be a text in quotes");
}

const toml::node& required(const toml::table& table, std::string_view key, const toml::node& at) {
    if (const toml::node* node = table.get(key)) return *node;
    fail(at, "the key \"" + std::string(key) + "\" is missing");
}

template <typename Each> void eachTable(const toml::node& node, const std::string& what, Each each) {
    const toml::array* list = node.as_array();
    if (!list) fail(node, what + " must be a list of tables ([[" + what + "]])");
    for (const toml::node& element : *list) {
        const toml::table* table = element.as_table();
        if (!table) fail(element, what + " must be a list of tables ([[" + what + "]])");
        each(*table);
    }
}

BoardRange range(const toml::table& table, const std::string& what, bool rom) {
    if (rom)
        onlyKeys(table, {"start", "end", "writes"});
    else
        onlyKeys(table, {"start", "end"});
    BoardRange result;
    result.first = address(required(table, "start", table), what + " start");
    result.last = address(required(table, "end", table), what + " end");
    if (result.last < result.first) fail(table, what + ": end is before start");
    if (const toml::node* writes = table.get("writes")) {
        const std::string policy = text(*writes, "writes");
        if (policy == "ignore")
            result.writes = Memory::RomWrites::IGNORED;
        else if (policy != "refuse")
            fail(*writes, "writes is \"refuse\" (narrated) or \"ignore\" (silent), not \"" + policy + "\"");
    }
    return result;
}

DeviceLine deviceText(const toml::node& node) {
    std::string error;
    auto chipLine = parseDeviceLine(text(node, "a device"), error);
    if (!chipLine) fail(node, error);
    return *chipLine;
}

// [[device]] kind = "8279", address = 0x1800, options = {memory = true, irq = "5.5"}
DeviceLine deviceTable(const toml::table& table) {
    onlyKeys(table, {"kind", "address", "options"});
    DeviceLine chipLine;
    chipLine.kind = text(required(table, "kind", table), "kind");
    chipLine.address = address(required(table, "address", table), "address");
    if (const toml::node* options = table.get("options")) {
        const toml::table* list = options->as_table();
        if (!list) fail(*options, "options must be a table: {memory = true, irq = \"5.5\"}");
        // In the order written, as the text form keeps them (a TOML table has its keys sorted).
        std::vector<std::pair<const toml::key*, const toml::node*>> written;
        for (const auto& [key, value] : *list)
            written.emplace_back(&key, &value);
        std::sort(written.begin(), written.end(), [](const auto& x, const auto& y) {
            const toml::source_position p = x.first->source().begin, q = y.first->source().begin;
            return p.line != q.line ? p.line < q.line : p.column < q.column;
        });
        for (const auto& [key, node] : written) {
            const toml::node& value = *node;
            DeviceOption option{std::string(key->str()), {}};
            if (const auto flag = value.value_exact<bool>()) {
                if (!*flag) continue;
            } else if (const auto whole = value.value_exact<std::int64_t>()) {
                option.value = std::to_string(*whole);
            } else
                option.value = text(value, "the option " + option.name);
            chipLine.options.push_back(std::move(option));
        }
    }
    return chipLine;
}

std::optional<InterruptLine> line(const toml::node& node, const std::string& what) {
    const std::string name = text(node, what);
    if (name == "none") return std::nullopt;
    const auto found = interruptLineNamed(name);
    if (!found) fail(node, what + " is trap, 7.5, 6.5, 5.5 or none, not \"" + name + "\"");
    return found;
}

void readTop(const toml::table& top, Board& board) {
    onlyKeys(top,
             {"name", "clock", "user_ram", "stop_rst", "monitor", "devices", "device", "rom", "ram", "keys"});
    if (const toml::node* n = top.get("name")) board.name = text(*n, "name");
    if (const toml::node* n = top.get("clock")) board.clockHz = number(*n, "clock", 100'000'000);
    if (board.clockHz == 0) fail(*top.get("clock"), "clock must be above 0 Hz");
    if (const toml::node* n = top.get("user_ram")) board.userRam = address(*n, "user_ram");
    if (const toml::node* n = top.get("stop_rst")) {
        if (n->value<std::string>() == "none")
            board.stopRst.reset();
        else
            board.stopRst = static_cast<std::uint8_t>(number(*n, "stop_rst", 7));
    }
    if (const toml::node* n = top.get("monitor")) board.monitor = text(*n, "monitor");
    if (const toml::node* n = top.get("rom"))
        eachTable(*n, "rom", [&](const toml::table& t) { board.rom.push_back(range(t, "rom", true)); });
    if (const toml::node* n = top.get("ram"))
        eachTable(*n, "ram", [&](const toml::table& t) { board.ram.push_back(range(t, "ram", false)); });
    if (const toml::node* n = top.get("devices")) {
        const toml::array* list = n->as_array();
        if (!list) fail(*n, "devices must be a list of texts: [\"8279@1800,memory\"]");
        for (const toml::node& each : *list)
            board.devices.push_back(deviceText(each));
    }
    if (const toml::node* n = top.get("device"))
        eachTable(*n, "device", [&](const toml::table& t) { board.devices.push_back(deviceTable(t)); });
    if (const toml::node* n = top.get("keys")) {
        const toml::table* keys = n->as_table();
        if (!keys) fail(*n, "keys must be a table: [keys]");
        onlyKeys(*keys, {"vect_intr"});
        if (const toml::node* k = keys->get("vect_intr")) board.vectIntr = line(*k, "vect_intr");
    }
}

// What a board must hold together: a user RAM start in RAM, no ROM over it.
void check(const toml::table& top, const Board& board) {
    for (const BoardRange& rom : board.rom)
        if (rom.holds(board.userRam)) fail(top, "user_ram lies in ROM");
    if (!board.ram.empty() && std::none_of(board.ram.begin(), board.ram.end(),
                                           [&](const BoardRange& r) { return r.holds(board.userRam); }))
        fail(top, "user_ram lies in no [[ram]] range");
}

std::string_view embedded(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

struct BuiltIn {
    std::string_view name;
    std::string_view text;
};

std::array<BuiltIn, 2> builtIns() {
    return {{{"kit", embedded(kitBoardText, kitBoardText_size)},
             {"lab", embedded(labBoardText, labBoardText_size)}}};
}

} // namespace

std::optional<Board> parseBoard(std::string_view text, const std::string& origin, std::string& error) {
    try {
        const toml::table top = toml::parse(text, origin);
        Board board;
        readTop(top, board);
        check(top, board);
        board.text = std::string(text);
        return board;
    } catch (const toml::parse_error& fault) {
        error = origin + ":" + std::to_string(fault.source().begin.line) + ":" +
                std::to_string(fault.source().begin.column) + ": " + std::string(fault.description());
    } catch (const BoardFault& fault) {
        error = origin + ":" + std::to_string(fault.where.line) + ":" + std::to_string(fault.where.column) +
                ": " + fault.message;
    }
    return std::nullopt;
}

std::vector<std::string_view> builtInBoardNames() {
    std::vector<std::string_view> names;
    for (const BuiltIn& each : builtIns())
        names.push_back(each.name);
    return names;
}

std::optional<Board> findBoard(const std::string& nameOrFile, std::string& error) {
    for (const BuiltIn& each : builtIns())
        if (each.name == nameOrFile) return parseBoard(each.text, nameOrFile, error);
    std::ifstream file(nameOrFile, std::ios::binary);
    if (!file) {
        error = "no board \"" + nameOrFile + "\": not kit, not lab, and no such file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto board = parseBoard(text.str(), nameOrFile, error);
    if (board) board->folder = std::filesystem::path(nameOrFile).parent_path();
    return board;
}
