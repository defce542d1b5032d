#pragma once
// A program shared by link, with no server to keep it: the page's address, then "#p=" and the
// program packed into the address itself. Packed is: the settings lines it needs ("CpuRules=intel",
// as the settings file writes them), an empty line, the editor's text; compressed as raw DEFLATE
// (RFC 1951) and written in base64url (RFC 4648, without padding), so that it survives chats,
// forums and lab sheets unchanged.
//
// The browser's page packs with its own CompressionStream; the desktop window packs here, in
// stored blocks (which every inflater reads), and reads links of either kind.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

struct SharedProgram {
    std::string settings;
    std::string text;
};

// Links longer than this do not survive every chat and browser: the program is offered as a file.
inline constexpr std::size_t LONGEST_SHARE_LINK = 16000;

// The link to program on the page at pageAddress (its fragment, if any, replaced).
std::string shareLink(const std::string& pageAddress, const SharedProgram& program);

// Why a link that holds a program cannot be read: cut short when it was copied, or not Kestrin's.
class ShareLinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program in link; none when link holds no "#p=" part at all. Unpacks at most maxTextBytes.
std::optional<SharedProgram> readShareLink(const std::string& link, std::size_t maxTextBytes);

// Raw DEFLATE, both ways; inflate throws ShareLinkError for data that is not DEFLATE or would
// unpack to more than maxBytes.
std::string deflateStored(const std::string& bytes);
std::string inflate(const std::string& compressed, std::size_t maxBytes);
