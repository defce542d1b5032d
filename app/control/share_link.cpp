#include "app/control/share_link.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view FRAGMENT = "#p=";
constexpr std::string_view BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string toBase64Url(const std::string& bytes) {
    std::string text;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char byte : bytes) {
        group = (group << 8) | static_cast<std::uint8_t>(byte);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text += BASE64URL[(group >> bits) & 0x3F];
        }
    }
    if (bits > 0) text += BASE64URL[(group << (6 - bits)) & 0x3F];
    return text;
}

std::string fromBase64Url(std::string_view text) {
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char letter : text) {
        const std::size_t value = BASE64URL.find(letter);
        if (value == std::string_view::npos) {
            if (letter == '=') break; // padding, which some tools add
            throw ShareLinkError("the link holds a character no link of Kestrin's has");
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

// DEFLATE's bits come least significant first, within bytes taken in order.
class BitReader {
  public:
    explicit BitReader(const std::string& bytes) : bytes(bytes) {}
    unsigned take(int count) {
        while (held < count) {
            if (next == bytes.size()) throw ShareLinkError("the link was cut short when it was copied");
            buffer |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[next++])) << held;
            held += 8;
        }
        const unsigned value = buffer & ((1u << count) - 1);
        buffer >>= count;
        held -= count;
        return value;
    }
    void toByteBoundary() {
        buffer = 0;
        held = 0;
    }

  private:
    const std::string& bytes;
    std::size_t next = 0;
    std::uint32_t buffer = 0;
    int held = 0;
};

// A canonical Huffman code (RFC 1951 3.2.2): how many codes of each length, and the symbols in
// code order. Decoding walks the lengths: at each, the codes of that length are the next `count`
// values after the shorter ones.
constexpr int LONGEST_CODE = 15;
struct HuffmanCode {
    std::array<int, LONGEST_CODE + 1> counts{};
    std::vector<int> symbols;
};

HuffmanCode huffmanCode(const std::vector<int>& lengths) {
    HuffmanCode code;
    for (const int length : lengths)
        ++code.counts[length];
    code.counts[0] = 0;
    std::array<int, LONGEST_CODE + 2> offsets{};
    for (int length = 1; length <= LONGEST_CODE; ++length)
        offsets[length + 1] = offsets[length] + code.counts[length];
    code.symbols.assign(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) code.symbols[offsets[lengths[symbol]]++] = static_cast<int>(symbol);
    return code;
}

int decodeSymbol(BitReader& in, const HuffmanCode& code) {
    int value = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= LONGEST_CODE; ++length) {
        value |= static_cast<int>(in.take(1));
        const int count = code.counts[length];
        if (value - first < count) return code.symbols[index + value - first];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    throw ShareLinkError("the link's program is damaged");
}

// Lengths 257-285 and distances 0-29: the base value and the extra bits that follow the symbol.
constexpr std::array<int, 29> LENGTH_BASE = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> DISTANCE_BASE = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> DISTANCE_EXTRA = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Inflater {
    BitReader in;
    std::string out;
    std::size_t maxBytes;

    void put(char byte) {
        if (out.size() == maxBytes)
            throw ShareLinkError("the link's program is larger than the editor takes");
        out += byte;
    }

    void storedBlock() {
        in.toByteBoundary();
        const unsigned length = in.take(16);
        if ((in.take(16) ^ 0xFFFF) != length) throw ShareLinkError("the link's program is damaged");
        for (unsigned i = 0; i < length; ++i)
            put(static_cast<char>(in.take(8)));
    }

    void codedBlock(const HuffmanCode& literals, const HuffmanCode& distances) {
        for (;;) {
            const int symbol = decodeSymbol(in, literals);
            if (symbol < 256) {
                put(static_cast<char>(symbol));
                continue;
            }
            if (symbol == 256) return;
            const std::size_t lengthIndex = static_cast<std::size_t>(symbol - 257);
            if (lengthIndex >= LENGTH_BASE.size()) throw ShareLinkError("the link's program is damaged");
            const int length =
                LENGTH_BASE[lengthIndex] + static_cast<int>(in.take(LENGTH_EXTRA[lengthIndex]));
            const auto distanceIndex = static_cast<std::size_t>(decodeSymbol(in, distances));
            if (distanceIndex >= DISTANCE_BASE.size()) throw ShareLinkError("the link's program is damaged");
            const auto distance = static_cast<std::size_t>(
                DISTANCE_BASE[distanceIndex] + static_cast<int>(in.take(DISTANCE_EXTRA[distanceIndex])));
            if (distance > out.size()) throw ShareLinkError("the link's program is damaged");
            for (int i = 0; i < length; ++i)
                put(out[out.size() - distance]);
        }
    }

    // The fixed codes of RFC 1951 3.2.6.
    void fixedBlock() {
        std::vector<int> lengths(288, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        codedBlock(huffmanCode(lengths), huffmanCode(std::vector<int>(30, 5)));
    }

    // The codes sent in the block (RFC 1951 3.2.7): the code lengths' own code first.
    void dynamicBlock() {
        const unsigned literalCount = in.take(5) + 257;
        const unsigned distanceCount = in.take(5) + 1;
        const unsigned lengthCodeCount = in.take(4) + 4;
        constexpr std::array<int, 19> ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::vector<int> lengthLengths(19, 0);
        for (unsigned i = 0; i < lengthCodeCount; ++i)
            lengthLengths[ORDER[i]] = static_cast<int>(in.take(3));
        const HuffmanCode lengthCode = huffmanCode(lengthLengths);
        std::vector<int> lengths;
        while (lengths.size() < literalCount + distanceCount) {
            const int symbol = decodeSymbol(in, lengthCode);
            if (symbol < 16) {
                lengths.push_back(symbol);
                continue;
            }
            if (symbol == 16 && lengths.empty()) throw ShareLinkError("the link's program is damaged");
            const int repeated = symbol == 16 ? lengths.back() : 0;
            const unsigned times = symbol == 16   ? 3 + in.take(2)
                                   : symbol == 17 ? 3 + in.take(3)
                                                  : 11 + in.take(7);
            lengths.insert(lengths.end(), times, repeated);
        }
        if (lengths.size() != literalCount + distanceCount)
            throw ShareLinkError("the link's program is damaged");
        codedBlock(huffmanCode({lengths.begin(), lengths.begin() + literalCount}),
                   huffmanCode({lengths.begin() + literalCount, lengths.end()}));
    }
};

} // namespace

std::string inflate(const std::string& compressed, std::size_t maxBytes) {
    Inflater inflater{BitReader(compressed), {}, maxBytes};
    for (bool last = false; !last;) {
        last = inflater.in.take(1) == 1;
        switch (inflater.in.take(2)) {
        case 0: inflater.storedBlock(); break;
        case 1: inflater.fixedBlock(); break;
        case 2: inflater.dynamicBlock(); break;
        default: throw ShareLinkError("the link's program is damaged");
        }
    }
    return inflater.out;
}

// Stored blocks of at most 65,535 bytes: a header byte (last block or not, type 0), the length and
// its complement, low byte first, then the bytes as they are.
std::string deflateStored(const std::string& bytes) {
    constexpr std::size_t MOST = 0xFFFF;
    std::string out;
    std::size_t start = 0;
    do {
        const std::size_t length = std::min(MOST, bytes.size() - start);
        const bool last = start + length == bytes.size();
        out += static_cast<char>(last ? 1 : 0);
        for (const std::size_t half : {length, length ^ 0xFFFF}) {
            out += static_cast<char>(half & 0xFF);
            out += static_cast<char>((half >> 8) & 0xFF);
        }
        out.append(bytes, start, length);
        start += length;
    } while (start < bytes.size());
    return out;
}

std::string shareLink(const std::string& pageAddress, const SharedProgram& program) {
    const std::string page = pageAddress.substr(0, pageAddress.find('#'));
    return page + std::string(FRAGMENT) + toBase64Url(deflateStored(program.settings + "\n" + program.text));
}

std::optional<SharedProgram> readShareLink(const std::string& link, std::size_t maxTextBytes) {
    const std::size_t fragment = link.find(FRAGMENT);
    if (fragment == std::string::npos) return std::nullopt;
    std::string_view code = std::string_view(link).substr(fragment + FRAGMENT.size());
    code = code.substr(0, code.find('&'));
    // The settings lines are a few dozen bytes: room for them beside the text.
    constexpr std::size_t SETTINGS_ROOM = 1024;
    const std::string packed = inflate(fromBase64Url(code), maxTextBytes + SETTINGS_ROOM);
    // The settings lines end at the first empty line.
    const std::size_t blank = packed.rfind("\n", 0) == 0 ? 0 : packed.find("\n\n");
    if (blank == std::string::npos) return SharedProgram{"", packed};
    if (blank == 0) return SharedProgram{"", packed.substr(1)};
    return SharedProgram{packed.substr(0, blank + 1), packed.substr(blank + 2)};
}
