// Text helpers shared by the thes tools: UTF-8 and UTF-16 conversions, code page 1255 through
// the engine's codec, headword keys, and atomic file replacement.
#include "text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <system_error>

#include "platform/platform.h"

namespace thes::tools {

// Converts text between UTF-8, UTF-16 and code page 1255, and splits, keys, compares and loads
// byte strings. NextCodePoint and AppendUtf8 are the two primitives: Utf8ToUtf16 loops over the
// first, while Utf16ToUtf8 and Cp1255ToUtf8 build their output with the second. A malformed
// sequence travels as -1, which EncodeCodePoint also accepts and returns as -1. NextCodePoint
// reads text[at] unchecked, so a caller must keep at below text.size().
int32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    ++at;
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    // The lead byte's high bits give the number of continuation bytes, and least is the smallest
    // value that needs that length. For D7 90, value starts as 0x17 and becomes (0x17 << 6) | 0x10
    // = 0x5D0.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07u, least = 0x10000;
    } else {
        return -1;
    }
    // A separate cursor leaves at just past the lead byte on failure, so the bytes after it are
    // decoded afresh: E0 41 gives -1, then 'A'.
    size_t next = at;
    for (int k = 0; k < extra; ++k, ++next) {
        if (next >= text.size()) return -1;
        const auto byte = static_cast<uint8_t>(text[next]);
        if ((byte & 0xC0) != 0x80) return -1;
        value = (value << 6) | (byte & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    at = next;
    return static_cast<int32_t>(value);
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Conversion continues past errors, with one U+FFFD per failed decode; a cut-off E2 82 therefore
// yields two.
bool Utf8ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    bool valid = true;
    for (size_t at = 0; at < text.size();) {
        int32_t codePoint = NextCodePoint(text, at);
        if (codePoint < 0) {
            valid = false;
            codePoint = 0xFFFD;
        }
        if (codePoint >= 0x10000) {
            // U+1F600 leaves rest = 0xF600, giving the pair D83D DE00.
            const int32_t rest = codePoint - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (rest >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (rest & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(codePoint));
        }
    }
    return valid;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

int EncodeCodePoint(int32_t codePoint) {
    // The range check must precede the cast, which would otherwise truncate 0x105D0 to 0x05D0 and
    // encode a different character.
    if (codePoint < 0 || codePoint > 0xFFFF) return -1;
    return platform::EncodeCp1255(static_cast<uint16_t>(codePoint));
}

std::string Cp1255ToUtf8(std::string_view bytes) {
    std::string out;
    for (char byte : bytes) AppendUtf8(out, platform::DecodeCp1255(static_cast<uint8_t>(byte)));
    return out;
}

// The fields are views into line's storage and must not outlive it. Empty fields are kept: "a||b"
// split at '|' gives three, and an empty line gives one.
std::vector<std::string_view> SplitAt(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

// Different texts can share a key ("a-b" and "ab"), and a text of hyphens alone has an empty one.
std::string HeadwordKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (char byte : text) {
        if (byte != '-') key.push_back(byte);
    }
    return key;
}

int CompareBytes(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    // memcmp compares unsigned bytes, so 0xE0 sorts after 'z' even where char is signed.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code failure;
    // The error_code overload reports failure without throwing; a missing path yields false here
    // and is reported by the open below.
    if (std::filesystem::is_directory(PathFromUtf8(path), failure)) {
        error = "cannot read " + path + ": it is a directory";
        return false;
    }
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose. After a read error, bytes holds what was read so far.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::string CodePointName(int32_t codePoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
}

} // namespace thes::tools
