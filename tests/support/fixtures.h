// Shared test support: UTF-16 strings, pages with chosen protections for the probe tests,
// temporary files, fixture lexicons written by the lexicon writer, and resetting the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lexicon/writer.h"
#include "thesaurus.h"

namespace thes::test {

using WString = std::basic_string<ThesUnit>;

// u"..." as the engine's unit type.
WString W(const char16_t* text);
// UTF-8 to UTF-16 (BMP and surrogate pairs).
WString FromUtf8(const std::string& text);
// Code page 1255 bytes from a UTF-8 Hebrew literal, through the engine's codec; fails the test
// when a character has no code page 1255 byte.
std::string Cp1255(const std::string& utf8);

// Two adjacent pages: the first readable and writable, the second with the chosen access.
// The caller places objects so that they end right at the boundary.
enum class Access { None, ReadOnly, ReadWrite };
struct GuardedPages {
    GuardedPages(Access firstPage, Access secondPage);
    ~GuardedPages();
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;
    uint8_t* first() const { return base; }
    uint8_t* second() const { return base + pageSize; }
    uint8_t* boundary() const { return base + pageSize; } // the first byte of the second page
    void protectFirst(Access access);
    uint8_t* base = nullptr;
    size_t pageSize = 0;
};

// A temporary directory removed with everything in it at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const; // path of a file inside it
    std::string path;
};

// A UTF-8 path for the standard library's file functions; on Windows these would take each byte
// of a narrow path for a character of its own.
std::filesystem::path NativePath(const std::string& utf8);

// Writes bytes to path; fails the test on error.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes the image with the lexicon writer; fails the test on error.
void WriteFixture(const std::string& path, const LexiconImage& image);

// Writes the image, loads it as the process's lexicon, and unloads it at the end of the scope.
struct LoadedLexicon {
    explicit LoadedLexicon(const LexiconImage& image);
    ~LoadedLexicon();
    LoadedLexicon(const LoadedLexicon&) = delete;
    LoadedLexicon& operator=(const LoadedLexicon&) = delete;
    TempDir dir;
    bool loaded = false;
};

// A code page 1255 text as the lookup engine takes it.
inline const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.c_str());
}

// Returns the module to its state at load: counters zero, no lexicon loaded. Records made
// earlier stay reachable from the module and are not reused.
void ResetModule();

// A whole host session on one lexicon file: init and open in the constructor, close and
// terminate in the destructor.
struct HostSession {
    explicit HostSession(const std::string& lexiconPath);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    SessionHandle session = nullptr;
    LexiconHandle* lexicon = nullptr;
    StatusCode openStatus = 0;
};

// One ThesaurusCheck answer, decoded.
struct Answer {
    StatusCode status = 0;
    std::vector<WString> texts;
    std::vector<uint32_t> codes;
    int32_t textUsed = 0;
    int32_t codeCount = 0;
};
Answer Check(SessionHandle session, int32_t mode, const WString& word, int32_t senseIndex = 0,
             int32_t textCapacity = 4096, int32_t codeCapacity = 512);

} // namespace thes::test

namespace thes::test {

// A lexicon described by its senses, in code page 1255 texts; BuildLexicon sorts the entries by
// key, adds an entry for every listed word that is no headword, keeps entry 0 an empty text that
// no sense names, and resolves the indices.
struct FixtureWord {
    std::string text;
    uint8_t relation = 128;
    uint8_t note = 0;  // 1-based index into the notes
    uint8_t style = 0; // 1-based index into the styles
};
struct FixtureSense {
    std::string headword;
    uint8_t code = 0;
    std::string senseWord;
    std::vector<FixtureWord> words;
};
LexiconImage BuildLexicon(const std::vector<FixtureSense>& senses,
                          const std::vector<std::string>& notes = {},
                          const std::vector<std::string>& styles = {});

} // namespace thes::test
