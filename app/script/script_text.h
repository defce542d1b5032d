#pragma once
// The text of a script (kestrin --script) apart from the window that plays it: its lines, read one
// at a time within a bound, each split into a command and its argument, and the numbers and
// escapes of the arguments. Needs neither SDL nor ImGui, so a fuzz target reaches it alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A script line holds at most this many characters, its line end not counted. A longer line (or
// an endless one, like /dev/zero) is an error as soon as it passes the bound, before it can fill
// the host's memory.
inline constexpr std::size_t MAX_SCRIPT_LINE = 64 * 1024;

// A script line that cannot be played; what() says why, in words for the report.
class ScriptError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The script itself could not be read (a directory, an I/O error); what() is the system's reason.
class ScriptReadError : public ScriptError {
    using ScriptError::ScriptError;
};

// Fills buffer with up to size bytes of the script and returns how many (0 at its end); throws
// ScriptReadError when reading fails.
using ScriptInput = std::function<std::size_t(char* buffer, std::size_t size)>;

// One line that holds a command.
struct ScriptLine {
    int number = 0;      // 1-based, blank and comment lines counted
    std::string text;    // as written, without its line end
    std::string command; // the text from its first character that is not a blank
};

// A command line split at its first blank: "click" and "Assemble".
struct ScriptCommand {
    std::string name;
    std::string argument; // everything after that blank
};
ScriptCommand splitCommand(const std::string& command);

class ScriptReader {
  public:
    explicit ScriptReader(ScriptInput input) : input(std::move(input)) {}

    // The next line that holds a command; blank lines and comments (# ...) are skipped. Empty at
    // the end of the script. A line longer than MAX_SCRIPT_LINE throws ScriptError, a failed read
    // ScriptReadError.
    std::optional<ScriptLine> next();
    // The number of the line read last (the one a failure is in).
    int lineNumber() const { return number; }
    // The start of that line as far as it was read, for a report that repeats it.
    const std::string& lineRead() const { return line; }

  private:
    // Reads the next line into line; false at the end of the script.
    bool readLine();
    bool fill();

    ScriptInput input;
    std::vector<char> buffer = std::vector<char>(16 * 1024);
    std::size_t position = 0;
    std::size_t filled = 0;
    bool ended = false;
    int number = 0;
    std::string line;
};

// A whole number in the given base that fits in [minimum, maximum], or a ScriptError naming what
// it is ("the number of frames") and the range.
unsigned long parseNumber(const std::string& text, int base, unsigned long minimum, unsigned long maximum,
                          const char* what);

// \n, \t and \\ in a type command's text.
std::string unescape(const std::string& text);

// The argument of memory: ADDR (hexadecimal) and COUNT (decimal).
struct MemoryRange {
    std::uint16_t address = 0;
    std::size_t count = 0;
};
MemoryRange parseMemoryRange(const std::string& argument);

// A number of seconds as people write them: digits, with a fraction after a point if need be (2,
// 0.5, .25); no sign, no exponent. Read by hand, since not every C++ library (the browser's) reads
// floating point with from_chars. Empty when the text is no such number.
std::optional<double> parseSeconds(const std::string& text);

// A script's time limit (--script-timeout SECONDS): a number of seconds above 0, a fraction
// allowed, at most a year. Empty when the text is no such number.
std::optional<double> parseScriptTimeout(const std::string& text);
