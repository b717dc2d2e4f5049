// Text helpers shared by the thes tools: UTF-8 and UTF-16 conversions, code page 1255 through
// the engine's own codec (so a tool and the engine agree on every byte), headword keys, and
// writing a file so that readers never see it half-written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/writer.h"

namespace thes::tools {

// Decodes the UTF-8 sequence at text[at] and moves at past it. Returns the code point, or -1
// for a malformed sequence (then at moves past one byte).
int32_t NextCodePoint(std::string_view text, size_t& at);

void AppendUtf8(std::string& out, uint32_t codePoint);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD. Returns false when one was found.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The code page 1255 byte of a code point, or -1 when the code page has none.
int EncodeCodePoint(int32_t codePoint);
// Code page 1255 bytes as UTF-8, every byte through the engine's decoder.
std::string Cp1255ToUtf8(std::string_view bytes);

// The key by which the engine orders and finds an entry: its text without '-' bytes.
std::string HeadwordKey(std::string_view text);
// Orders byte strings as unsigned bytes, a prefix first: -1, 0 or +1.
int CompareBytes(std::string_view a, std::string_view b);

// The fields of a line between separators (a line without one is one field).
std::vector<std::string_view> SplitAt(std::string_view line, char separator);

// Reads a whole file. False with a reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
// Files are written atomically through the lexicon writer's WriteFileAtomically; file names are
// UTF-8, as the writer takes them.
using thes::OpenFile;
using thes::PathFromUtf8;
using thes::PathToUtf8;
using thes::WriteFileAtomically;

// "U+05D0" style name of a code point, for messages.
std::string CodePointName(int32_t codePoint);

} // namespace thes::tools
