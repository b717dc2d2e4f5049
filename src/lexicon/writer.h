// The lexicon writer: turns entries, links, notes and styles held in memory into the bytes of a
// lexicon file (scrambled headwords, packed records, trailer). The lexicon compiler and the test
// fixtures share it. It writes exactly what it is given; ordering and limits are the caller's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace thes {

struct WriterEntry {
    std::string text;       // plain code page 1255 bytes, at most 24; shorter texts get a NUL
    uint8_t terminator = 0; // the byte stored after the 24 text bytes
    uint16_t reserved = 0;
    uint16_t senseWord = 0;
    uint8_t code = 0;
    uint8_t linkCount = 0;
    int32_t firstLink = 0;
};

struct WriterLink {
    uint16_t target = 0;
    uint8_t relation = 0;
    uint8_t note = 0;
    uint8_t style = 0;
};

struct LexiconImage {
    std::vector<WriterEntry> entries;
    std::vector<WriterLink> links;
    std::vector<std::string> notes;  // at most 10 bytes each; shorter ones get a NUL
    std::vector<std::string> styles; // at most 25 bytes each; shorter ones get a NUL
};

// The file's bytes. Returns false with a reason when a text does not fit its record.
bool WriteLexicon(const LexiconImage& image, std::vector<uint8_t>& bytes, std::string& error);

// File names are UTF-8 on every system. On Windows they become UTF-16 for the file functions
// (the narrow ones would read them in the ANSI code page); elsewhere they are taken byte for byte.
std::filesystem::path PathFromUtf8(std::string_view name);
std::string PathToUtf8(const std::filesystem::path& path);
// std::fopen of a UTF-8 file name.
std::FILE* OpenFile(const std::string& name, const char* mode);

// Writes bytes to path through a temporary file beside it that replaces path only when complete;
// on failure path is as it was and no temporary is left.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Writes the lexicon's bytes to path in the same way.
bool WriteLexiconFile(const LexiconImage& image, const std::string& path, std::string& error);

} // namespace thes
