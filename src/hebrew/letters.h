// Letters of Hebrew text in UTF-8 for the word-analysis layer: reading the characters a Hebrew
// word is made of, telling points from letters, writing code points back. Internal to src/hebrew.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace thes::hebrew {

inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The code point at text[at] for the two-byte and ASCII sequences a Hebrew word is made of;
// -1 for anything else (longer or malformed sequences). Moves at past what it read.
inline int32_t NextCharacter(std::string_view text, size_t& at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead < 0xE0 && at + 1 < text.size() && (byte(at + 1) & 0xC0) == 0x80) {
        const int32_t c = ((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F);
        at += 2;
        return c;
    }
    ++at;
    while (at < text.size() && (byte(at) & 0xC0) == 0x80) ++at;
    return -1;
}

// Points and cantillation marks, which hspell's code page lacks and a lookup ignores.
inline bool IsPoint(int32_t c) {
    return c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6;
}

constexpr bool IsHebrewLetter(int32_t c) {
    return c >= 0x05D0 && c <= 0x05EA;
}

} // namespace thes::hebrew
