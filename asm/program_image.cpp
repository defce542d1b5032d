#include "asm/program_image.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "asm/ascii.h"
#include "asm/disassembler.h"
#include "asm/intel_hex.h"
#include "asm/source_file.h"

namespace {

std::string extensionOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
    return upperCaseAscii(std::string(path.substr(dot)));
}

std::optional<ProgramFormat> imageExtension(std::string_view path) {
    const std::string extension = extensionOf(path);
    if (extension == ".HEX" || extension == ".IHX") return ProgramFormat::INTEL_HEX;
    if (extension == ".BIN") return ProgramFormat::BINARY;
    return std::nullopt;
}

// Every line that is not blank is a record (starts with ":"). Looked at in place: a program of
// millions of lines is not copied to be recognised.
bool looksLikeIntelHex(std::string_view content) {
    bool anyRecord = false, onlyRecords = true;
    forEachLine(content, [&](std::string_view line, std::size_t) {
        if (isBlankLine(line)) return;
        const bool record = line[line.find_first_not_of(" \t\r")] == ':';
        anyRecord = anyRecord || record;
        onlyRecords = onlyRecords && record;
    });
    return anyRecord && onlyRecords;
}

// A control character other than tab, line and page ends never stands in program text.
bool holdsBinaryBytes(std::string_view content) {
    for (const char c : content) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || byte == 0x7F)
            return true;
    }
    return false;
}

const char* formatName(ProgramFormat format) {
    return format == ProgramFormat::INTEL_HEX ? "Intel HEX" : "binary";
}

void report(const std::string& text) {
    std::cout.flush();
    std::cerr << text << std::endl;
}

MemoryImage readImage(std::string_view content, ProgramFormat format) {
    if (format == ProgramFormat::ASSEMBLY) throw std::invalid_argument("assembly source is no memory image");
    return format == ProgramFormat::INTEL_HEX ? readIntelHex(content)
                                              : MemoryImage{readBinaryImage(content), 0};
}

} // namespace

ProgramFormat formatByExtension(std::string_view path) {
    return imageExtension(path).value_or(ProgramFormat::ASSEMBLY);
}

ProgramFormat formatByContent(std::string_view path, std::string_view content) {
    if (const auto format = imageExtension(path)) return *format;
    if (looksLikeIntelHex(content)) return ProgramFormat::INTEL_HEX;
    if (holdsBinaryBytes(content)) return ProgramFormat::BINARY;
    return ProgramFormat::ASSEMBLY;
}

std::vector<PlacedByte> readBinaryImage(std::string_view content) {
    if (content.empty()) throw ImageError("the file is empty");
    if (content.size() > MAX_BINARY_IMAGE)
        throw ImageError("the file holds " + std::to_string(content.size()) +
                         " bytes; a binary image is loaded at 0000H and holds at most 65536 (64 KB)");
    std::vector<PlacedByte> bytes;
    for (std::size_t i = 0; i < content.size(); ++i)
        bytes.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(content[i])});
    return bytes;
}

// The listing shows memory as the image leaves it: a byte given twice is listed with its last
// value, once.
Assembly imageProgram(const MemoryImage& image) {
    Assembly program;
    program.bytes = image.bytes;
    program.startAddress = image.start;
    for (const MemoryRun& run : consecutiveRuns(image.bytes))
        for (DisassembledInstruction& instruction : disassembleBlock(run.bytes, run.address))
            program.lines.push_back({program.lines.size() + 1, instruction.address,
                                     std::move(instruction.bytes), std::move(instruction.text)});
    return program;
}

Assembly loadImageFile(const ByteWriter& write, const std::string& path, ProgramFormat format) {
    MemoryImage image;
    try {
        // A HEX file is text, read as source is (a byte-order mark at its start passed over).
        const bool text = format == ProgramFormat::INTEL_HEX;
        image = readImage(text ? readSourceText(path) : readFileBytes(path, MAX_SOURCE_BYTES), format);
    } catch (const SourceFileError& error) {
        report(error.what());
        throw LoadError("Cannot open the file: " + path + " (" + error.cause() + ")");
    } catch (const ImageError& error) {
        report(std::string("Error: cannot load the ") + formatName(format) + " file " + path + "\n" +
               imageErrorReport(error));
        throw;
    }
    Assembly program = imageProgram(image);
    writeProgramBytes(write, program.bytes, program.startAddress);
    return program;
}
