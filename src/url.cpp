/*
 * Parses absolute URLs into their components, validates and normalises hosts, and writes the
 * result back as text. Input is first repaired to well-formed UTF-8, trimmed and stripped of tabs
 * and newlines, then fed byte by byte to a state machine that fills one Url. Text for the current
 * component gathers in a shared buffer, which the state that ends the component must empty before
 * the next one starts. Host text branches off to the IPv6, opaque or domain path, and a domain
 * that ends in a number must then parse as IPv4. Any failure on the way discards the whole URL.
 */
#include "url.h"

#include "idna.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace kavilo {
namespace {

// The parser walks bytes of a well-formed UTF-8 string. Every percent-encode set below contains all
// code points above U+007E, so encoding a code point equals encoding each of its bytes.

bool isAsciiAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool isAsciiHex(int c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLowerAscii(c);
    return out;
}

// Expects a byte that already passed isAsciiHex; anything else gives a meaningless number.
int hexValue(int c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The sets below build on this one, the userinfo set being the widest. None contains '%', so
// escapes already present in the input pass through unchanged instead of being encoded twice.
bool inC0ControlSet(unsigned char c) { return c <= 0x1F || c > 0x7E; }
bool inFragmentSet(unsigned char c) {
    return inC0ControlSet(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool inQuerySet(unsigned char c) {
    return inC0ControlSet(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
// Special schemes also escape the single quote: "a'b" becomes "a%27b" in an http query but stays
// as it is for an unknown scheme.
bool inSpecialQuerySet(unsigned char c) { return inQuerySet(c) || c == '\''; }
bool inPathSet(unsigned char c) {
    return inQuerySet(c) || c == '?' || c == '`' || c == '{' || c == '}' || c == '^';
}
bool inUserinfoSet(unsigned char c) {
    return inPathSet(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
           c == '\\' || c == ']' || c == '|';
}

// Appends one byte, escaped when the set contains it. A space is 0x20, so the high nibble 2 and
// the low nibble 0 give "%20". The digits are upper case, unlike those in serialised IPv6.
void percentEncodeByte(unsigned char c, bool (*inSet)(unsigned char), std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!inSet(c)) {
        out += static_cast<char>(c);
        return;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

std::string percentEncode(std::string_view text, bool (*inSet)(unsigned char)) {
    std::string out;
    for (char c : text) percentEncodeByte(static_cast<unsigned char>(c), inSet, out);
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hex, otherwise the '%' is copied literally: "%41" becomes
        // "A", while "%4" and "%zz" stay unchanged. The output is raw bytes and may be ill-formed
        // UTF-8, so parseHost sanitises it afterwards.
        if (text[i] == '%' && i + 2 < text.size() + 0 && isAsciiHex(text[i + 1]) && isAsciiHex(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD (one per maximal subpart, as decoders do).
std::string sanitizeUtf8(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            ++i;
            continue;
        }
        std::size_t need = 0;
        // Allowed range of the second byte only. The narrowed limits below rule out overlong forms
        // (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4); later
        // bytes use the full 80 to BF range.
        unsigned char low = 0x80, high = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else {
            // A stray continuation byte, or a lead byte that can never start a valid sequence (C0,
            // C1, F5 and up), is replaced on its own.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j <= need && i + j < bytes.size(); ++j) {
            auto b = static_cast<unsigned char>(bytes[i + j]);
            unsigned char lo = j == 1 ? low : 0x80;
            unsigned char hi = j == 1 ? high : 0xBF;
            if (b < lo || b > hi) break;
        }
        if (j == need + 1) {
            out.append(bytes.substr(i, need + 1));
        } else {
            out += kReplacement;
        }
        // On a broken sequence j counts only the bytes that matched, so the offending byte is
        // examined again as a new start. E2 82 41 gives one U+FFFD for the first two bytes and
        // then 'A'.
        i += j;
    }
    return out;
}

// The port that port() drops as redundant. Schemes without one, "file" included, give nullopt,
// which compares unequal to every parsed number.
std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// Special schemes treat a backslash like a slash, send their host through domain processing
// instead of keeping it opaque, and get at least one path segment.
bool isSpecialScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

bool isForbiddenHostCodePoint(unsigned char c) {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Adds the remaining control characters and '%'. Since domains are checked after decoding, a '%'
// here means the text was escaped twice: "%2541" decodes to "%41" and is rejected.
bool isForbiddenDomainCodePoint(unsigned char c) {
    return isForbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- IPv4 ------------------------------------------------------------------------------------

constexpr std::uint64_t kTooBig = std::uint64_t{1} << 40;  // above every valid IPv4 value

// Reads one IPv4 part as decimal, octal (leading 0) or hex (leading 0x). "010" is 8, "0x10" is 16,
// a bare "0x" is 0, and "08" is nullopt because 8 is not an octal digit.
std::optional<std::uint64_t> parseIpv4Number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        int digit = -1;
        if (radix == 16 && isAsciiHex(c)) digit = hexValue(c);
        if (radix == 10 && isAsciiDigit(c)) digit = c - '0';
        if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Clamping keeps long digit strings from wrapping around to a small, valid-looking value.
        // The largest step, 2^40 times 16, still fits easily in 64 bits, and the clamped value
        // fails the range checks in parseIpv4.
        if (value > kTooBig) value = kTooBig;
    }
    return value;
}

// Returns views into the caller's text, which must outlive them. There is at least one part even
// for empty input, so callers may use back() without checking.
std::vector<std::string_view> splitOnDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Decides whether a domain has to be an IPv4 address. One trailing dot is ignored, so "a.1."
// counts as ending in "1".
bool endsInANumber(std::string_view input) {
    auto parts = splitOnDots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (parseIpv4Number(last)) return true;
    if (last.empty()) return false;
    // A part such as "08" is not a valid number but is still all digits. Returning true for it
    // sends the host to parseIpv4, which rejects it, instead of letting it pass as a name.
    for (char c : last) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

std::optional<std::string> parseIpv4(std::string_view input) {
    auto parts = splitOnDots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    // Also keeps the shift used for the limit below at 8 bits or more.
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parseIpv4Number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

// ---- IPv6 ------------------------------------------------------------------------------------

std::optional<std::string> parseIpv6(std::string_view input) {
    // Starts as all zeros, so pieces that "::" stands for need no writing. pieceIndex is the next
    // slot to fill, and compress is the slot just after the "::", or -1 when there was none.
    std::array<std::uint16_t, 8> address{};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t pointer = 0;
    // Reading past the end gives -1, so the lookahead below needs no bounds checks of its own.
    auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++pieceIndex;
        compress = pieceIndex;
    }
    while (at(pointer) != -1) {
        // Text remains but all eight slots are used. A "::" takes a slot too, so it stands for at
        // least one zero piece and cannot sit among eight written ones.
        if (pieceIndex == 8) return std::nullopt;
        if (at(pointer) == ':') {
            // A second "::" would leave the length of each gap ambiguous.
            if (compress != -1) return std::nullopt;
            ++pointer;
            ++pieceIndex;
            compress = pieceIndex;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && at(pointer) != -1 && isAsciiHex(at(pointer))) {
            value = value * 0x10 + static_cast<unsigned>(hexValue(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hex were really the first decimal number of an embedded IPv4
            // address, so step back and read them again. That address fills two slots, hence the
            // limit of 6 on pieceIndex.
            pointer -= length;
            if (pieceIndex > 6) return std::nullopt;
            int numbersSeen = 0;
            while (at(pointer) != -1) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (at(pointer) == '.' && numbersSeen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at(pointer) == -1 || !isAsciiDigit(at(pointer))) return std::nullopt;
                while (at(pointer) != -1 && isAsciiDigit(at(pointer))) {
                    int number = at(pointer) - '0';
                    if (ipv4Piece == -1) {
                        ipv4Piece = number;
                    } else if (ipv4Piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4Piece = ipv4Piece * 10 + number;
                    }
                    if (ipv4Piece > 255) return std::nullopt;
                    ++pointer;
                }
                address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
            }
            if (numbersSeen != 4) return std::nullopt;
            break;
        } else if (at(pointer) == ':') {
            ++pointer;
            // A single ':' must be followed by something, so "1:" fails.
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(value);
        ++pieceIndex;
    }
    if (compress != -1) {
        // Moves the pieces written after "::" to the end, last one first, leaving zeros in the
        // gap. For "1::2" the 2 sits in slot 2 with compress at 2, so one swap with slot 7 gives
        // 1,0,0,0,0,0,0,2.
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        // Without "::" all eight pieces have to be present.
        return std::nullopt;
    }

    // The first longest run of two or more zero pieces is written as "::".
    int compressAt = -1, longest = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // The strict comparison keeps the first of two equally long runs, and starting longest at
        // 1 leaves a lone zero written as "0".
        if (j - i > longest) {
            longest = j - i;
            compressAt = i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignoreZero = false;
    for (int i = 0; i < 8; ++i) {
        if (ignoreZero && address[i] == 0) continue;
        ignoreZero = false;
        if (compressAt == i) {
            // The piece before the run has already written its own ':', so only a run at the very
            // start needs both colons.
            out += i == 0 ? "::" : ":";
            ignoreZero = true;
            continue;
        }
        std::string piece;
        unsigned v = address[i];
        // The body runs once even for zero, so a zero outside the compressed run prints as "0".
        // Other pieces come out without leading zeros.
        do {
            piece.insert(piece.begin(), kHex[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        out += piece;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// ---- Hosts -----------------------------------------------------------------------------------

std::optional<std::string> domainToAscii(const std::string& domain) {
    bool ascii = true;
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    std::string result;
    if (ascii) {
        // UTS #46 maps ASCII only by lower-casing it, and the URL Standard leaves ASCII "xn--"
        // labels unchecked; only a non-ASCII domain goes through IDNA.
        result = lowerAscii(domain);
    } else {
        auto converted = idnaToAscii(domain);
        if (!converted) return std::nullopt;
        result = std::move(*converted);
    }
    // Conversion can succeed and still leave nothing, and a domain may not be empty.
    if (result.empty()) return std::nullopt;
    for (char c : result) {
        if (isForbiddenDomainCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return result;
}

// Brackets select IPv6 for both kinds of host. Otherwise isOpaque, which the parser sets for
// non-special schemes, keeps the text as written apart from escaping, while a domain is decoded,
// converted to ASCII and checked for IPv4.
std::optional<std::string> parseHost(std::string_view input, bool isOpaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::nullopt;
        return parseIpv6(input.substr(1, input.size() - 2));
    }
    if (isOpaque) {
        // Escapes are neither decoded nor refused here: '%' is not a forbidden host byte, so
        // "a%41" stays "a%41".
        for (char c : input) {
            if (isForbiddenHostCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
        }
        return percentEncode(input, inC0ControlSet);
    }
    // Decoding comes before every domain check, so escaped delimiters are caught: "a%2Fb" turns
    // into "a/b" and fails on the slash.
    std::string domain = sanitizeUtf8(percentDecode(input));
    auto asciiDomain = domainToAscii(domain);
    if (!asciiDomain) return std::nullopt;
    // There is no fallback to a name once the last label is a number: "a.1" fails because "a" is
    // not numeric. Testing the decoded text also makes "%31.2" an address.
    if (endsInANumber(*asciiDomain)) return parseIpv4(*asciiDomain);
    return asciiDomain;
}

// ---- The state machine -----------------------------------------------------------------------

bool isWindowsDriveLetter(std::string_view text) {
    return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool isNormalizedWindowsDriveLetter(std::string_view text) {
    return text.size() == 2 && isAsciiAlpha(text[0]) && text[1] == ':';
}

// Path bytes keep their escapes in the buffer, so an encoded dot has to be recognised in its
// escaped spelling, in either case.
bool isSingleDot(std::string_view buffer) { return buffer == "." || lowerAscii(buffer) == "%2e"; }

bool isDoubleDot(std::string_view buffer) {
    std::string lower = lowerAscii(buffer);
    return lower == ".." || lower == "%2e." || lower == ".%2e" || lower == "%2e%2e";
}

// Each state names what the next byte is expected to belong to. They follow the order of a URL
// from left to right, with separate branches for "file", for other special schemes and for opaque
// paths.
enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    PathOrAuthority,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Holds the state of one parse and is used once, since run() moves the finished Url out. The
// member functions below handle the states that gather text in buffer_ and need more than a few
// lines.
class Parser {
  public:
    explicit Parser(std::string input) : input_(std::move(input)) {}

    std::optional<Url> run() {
        // Goes one position past the end, so that the current state sees kEof and can finish its
        // component. The increment happens after each step: a state that does --pointer_ has the
        // same byte read again by the next state, and one that does ++pointer_ skips a byte.
        for (pointer_ = 0; pointer_ <= static_cast<std::ptrdiff_t>(input_.size()); ++pointer_) {
            if (!step(at(pointer_))) return std::nullopt;
        }
        return std::move(url_);
    }

  private:
    static constexpr int kEof = -1;

    int at(std::ptrdiff_t i) const {
        if (i < 0 || i >= static_cast<std::ptrdiff_t>(input_.size())) return kEof;
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]);
    }

    bool special() const { return isSpecialScheme(url_.scheme); }

    void shortenPath() {
        auto& path = url_.path;
        if (path.empty()) return;
        if (url_.scheme == "file" && path.size() == 1 && isNormalizedWindowsDriveLetter(path[0])) return;
        path.pop_back();
    }

    // Returns false on failure.
    bool step(int c) {
        switch (state_) {
            case State::SchemeStart:
                if (c != kEof && isAsciiAlpha(c)) {
                    buffer_ += toLowerAscii(static_cast<char>(c));
                    state_ = State::Scheme;
                    return true;
                }
                return false;  // no scheme and no base URL
            case State::Scheme:
                if (c != kEof && (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.')) {
                    buffer_ += toLowerAscii(static_cast<char>(c));
                    return true;
                }
                if (c != ':') return false;
                url_.scheme = buffer_;
                buffer_.clear();
                // Has to come before the special() test, because "file" is special too but needs
                // its own states for empty hosts and drive letters.
                if (url_.scheme == "file") {
                    state_ = State::File;
                } else if (special()) {
                    state_ = State::SpecialAuthoritySlashes;
                } else if (at(pointer_ + 1) == '/') {
                    state_ = State::PathOrAuthority;
                    // Skips the first slash, leaving the next state to see whether a second one
                    // follows and starts an authority.
                    ++pointer_;
                } else {
                    url_.opaquePath = true;
                    // Creates the single element that the OpaquePath state appends to; path[0]
                    // would not exist otherwise.
                    url_.path = {""};
                    state_ = State::OpaquePath;
                }
                return true;
            case State::SpecialAuthoritySlashes:
                state_ = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && at(pointer_ + 1) == '/') {
                    ++pointer_;
                } else {
                    // Missing slashes are tolerated for special schemes: "https:h" reads the 'h'
                    // again and still takes it as the host.
                    --pointer_;
                }
                return true;
            case State::PathOrAuthority:
                if (c == '/') {
                    state_ = State::Authority;
                } else {
                    state_ = State::Path;
                    --pointer_;
                }
                return true;
            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state_ = State::Authority;
                    --pointer_;
                }
                return true;
            case State::Authority:
                return authority(c);
            case State::Host:
                return host(c);
            case State::Port:
                return port(c);
            case State::File:
                url_.scheme = "file";
                url_.host = "";
                if (c == '/' || c == '\\') {
                    state_ = State::FileSlash;
                } else {
                    state_ = State::Path;
                    --pointer_;
                }
                return true;
            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state_ = State::FileHost;
                } else {
                    state_ = State::Path;
                    --pointer_;
                }
                return true;
            case State::FileHost:
                return fileHost(c);
            case State::PathStart:
                if (special()) {
                    state_ = State::Path;
                    if (c != '/' && c != '\\') --pointer_;
                } else if (c == '?') {
                    url_.query = "";
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state_ = State::Fragment;
                } else if (c != kEof) {
                    state_ = State::Path;
                    if (c != '/') --pointer_;
                }
                return true;
            case State::Path:
                path(c);
                return true;
            case State::OpaquePath:
                if (c == '?') {
                    url_.query = "";
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = "";
                    state_ = State::Fragment;
                } else if (c == ' ') {
                    // Only a space directly before '?' or '#' is escaped; spaces elsewhere in an
                    // opaque path stay literal.
                    int next = at(pointer_ + 1);
                    url_.path[0] += (next == '?' || next == '#') ? "%20" : " ";
                } else if (c != kEof) {
                    percentEncodeByte(static_cast<unsigned char>(c), inC0ControlSet, url_.path[0]);
                }
                return true;
            case State::Query:
                // The query is gathered raw and encoded once when it ends, with the set depending
                // on the scheme. Nothing but '#' or the end of input stops it, so further '?'
                // characters belong to it.
                if (c == '#' || c == kEof) {
                    *url_.query += percentEncode(buffer_, special() ? inSpecialQuerySet : inQuerySet);
                    buffer_.clear();
                    if (c == '#') {
                        url_.fragment = "";
                        state_ = State::Fragment;
                    }
                } else {
                    buffer_ += static_cast<char>(c);
                }
                return true;
            case State::Fragment:
                if (c != kEof)
                    percentEncodeByte(static_cast<unsigned char>(c), inFragmentSet, *url_.fragment);
                return true;
        }
        return false;
    }

    bool authority(int c) {
        if (c == '@') {
            if (atSignSeen_) buffer_ = "%40" + buffer_;
            atSignSeen_ = true;
            for (char b : buffer_) {
                // Only the first ':' separates the name from the password, and the flag lasts
                // across several '@'. "u:p:q@" gives the password "p%3Aq".
                if (b == ':' && !passwordTokenSeen_) {
                    passwordTokenSeen_ = true;
                    continue;
                }
                percentEncodeByte(static_cast<unsigned char>(b), inUserinfoSet,
                                  passwordTokenSeen_ ? url_.password : url_.username);
            }
            buffer_.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            if (atSignSeen_ && buffer_.empty()) return false;
            // What was gathered since the last '@' was the host, so go back to read it again in
            // the Host state. The extra 1 offsets the increment in run(): with "ab" buffered and
            // the pointer at 10, it becomes 7 and the next byte read is at 8, the 'a'.
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::Host;
        } else {
            buffer_ += static_cast<char>(c);
        }
        return true;
    }

    bool host(int c) {
        // Inside brackets a colon belongs to an IPv6 address and does not start the port.
        if (c == ':' && !insideBrackets_) {
            if (buffer_.empty()) return false;
            auto parsed = parseHost(buffer_, !special());
            if (!parsed) return false;
            url_.host = std::move(*parsed);
            buffer_.clear();
            state_ = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            // PathStart has to see the same delimiter, since '?' and '#' lead to different states.
            --pointer_;
            if (special() && buffer_.empty()) return false;
            auto parsed = parseHost(buffer_, !special());
            if (!parsed) return false;
            url_.host = std::move(*parsed);
            buffer_.clear();
            state_ = State::PathStart;
        } else {
            if (c == '[') insideBrackets_ = true;
            if (c == ']') insideBrackets_ = false;
            buffer_ += static_cast<char>(c);
        }
        return true;
    }

    bool port(int c) {
        if (c != kEof && isAsciiDigit(c)) {
            buffer_ += static_cast<char>(c);
            return true;
        }
        if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
            if (!buffer_.empty()) {
                std::uint64_t value = 0;
                for (char d : buffer_) {
                    value = value * 10 + static_cast<std::uint64_t>(d - '0');
                    // Checked after each digit, so a very long number fails early and cannot
                    // overflow. Leading zeros are harmless: "0080" is 80.
                    if (value > 65535) return false;
                }
                auto port = static_cast<std::uint16_t>(value);
                if (defaultPort(url_.scheme) == port) {
                    url_.port.reset();
                } else {
                    url_.port = port;
                }
                buffer_.clear();
            }
            state_ = State::PathStart;
            --pointer_;
            return true;
        }
        // Any other byte after the colon, as in "h:8a", makes the whole URL fail.
        return false;
    }

    bool fileHost(int c) {
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
            --pointer_;
            if (isWindowsDriveLetter(buffer_)) {
                // The drive letter stays in the buffer and becomes the first path segment.
                state_ = State::Path;
            } else if (buffer_.empty()) {
                url_.host = "";
                state_ = State::PathStart;
            } else {
                auto parsed = parseHost(buffer_, false);
                if (!parsed) return false;
                // "localhost" and no host mean the same for files, so both are stored as the empty
                // host.
                url_.host = *parsed == "localhost" ? "" : std::move(*parsed);
                buffer_.clear();
                state_ = State::PathStart;
            }
        } else {
            buffer_ += static_cast<char>(c);
        }
        return true;
    }

    // Gathers one segment and resolves it at its delimiter, so dot segments never reach url_.path.
    // At the end of input the last segment is stored the same way, even if empty.
    void path(int c) {
        bool slash = c == '/' || (special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
            if (isDoubleDot(buffer_)) {
                shortenPath();
                // A final ".." still names a directory, so an empty segment keeps the trailing
                // slash: "/a/b/.." leaves "a" and "", written as "/a/". Followed by a slash, the
                // next segment supplies the rest.
                if (!slash) url_.path.emplace_back();
            } else if (isSingleDot(buffer_) && !slash) {
                url_.path.emplace_back();
            } else if (!isSingleDot(buffer_)) {
                // Only the first segment of a file path can be a drive, and shortenPath()
                // recognises just the ':' form stored here.
                if (url_.scheme == "file" && url_.path.empty() && isWindowsDriveLetter(buffer_))
                    buffer_[1] = ':';
                url_.path.push_back(buffer_);
            }
            buffer_.clear();
            if (c == '?') {
                url_.query = "";
                state_ = State::Query;
            }
            if (c == '#') {
                url_.fragment = "";
                state_ = State::Fragment;
            }
        } else {
            // Escaping happens while gathering, so the segment tests above see encoded text. '%'
            // itself is left alone, which lets "%2e%2e" still match as "..".
            percentEncodeByte(static_cast<unsigned char>(c), inPathSet, buffer_);
        }
    }

    std::string input_;
    // Index of the byte being read. It is signed because states subtract from it to read bytes
    // again.
    std::ptrdiff_t pointer_ = 0;
    State state_ = State::SchemeStart;
    // Text of the component in progress; it passes from one state to the next only for a drive
    // letter found in the host position.
    std::string buffer_;
    // Set at the first '@' in the authority; from then on an empty host is an error and a further
    // '@' is data.
    bool atSignSeen_ = false;
    // Tracks '[' and ']' in the host so that the colons between them are kept.
    bool insideBrackets_ = false;
    bool passwordTokenSeen_ = false;
    Url url_;
};

std::string preprocess(std::string_view raw) {
    // Repairing first gives the parser well-formed UTF-8. The ASCII trimming and stripping below
    // cannot split a multi-byte character.
    std::string input = sanitizeUtf8(raw);
    std::size_t start = 0, end = input.size();
    while (start < end && static_cast<unsigned char>(input[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    std::string out;
    for (std::size_t i = start; i < end; ++i) {
        // Tabs and line breaks vanish anywhere, not just at the ends, so a scheme broken over two
        // lines is still recognised.
        if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out += input[i];
    }
    return out;
}

}  // namespace

bool Url::isSpecial() const { return isSpecialScheme(scheme); }

// Every segment gets a leading slash, so an empty list gives "" while a single empty segment gives
// "/". An opaque path is returned as stored.
std::string Url::pathname() const {
    if (opaquePath) return path.empty() ? std::string() : path[0];
    std::string out;
    for (const auto& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

// Appends piece by piece: GCC 12 at -O3 reports a false -Wrestrict for `"?" + text` here.
std::string Url::href() const {
    std::string out = scheme;
    out += ':';
    if (host) {
        out += "//";
        // A password without a username still needs the separator, giving ":p@" before the host.
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':';
                out += password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
    }
    // Keeps "web+demo:/.//not-a-host/" from reading back as a URL with a host.
    if (!host && !opaquePath && path.size() > 1 && path[0].empty()) out += "/.";
    out += pathname();
    // Tests presence, not content, so a URL ending in a bare '?' keeps it; the fragment works the
    // same way.
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::optional<Url> parseUrl(std::string_view input) { return Parser(preprocess(input)).run(); }

// Takes the host text alone and, unlike parseUrl, does not trim it or strip tabs and newlines:
// such characters make it fail.
std::optional<std::string> parseSpecialHost(std::string_view input) {
    if (input.empty()) return std::nullopt;
    return parseHost(sanitizeUtf8(input), false);
}

}  // namespace kavilo
