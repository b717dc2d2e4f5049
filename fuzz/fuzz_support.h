// What the fuzz targets share: a reader that draws values from the input, a lexicon file held in
// memory under a path the engine can open, the module put back to its state at load between
// inputs, and checks that end the run with a message when an answer breaks its rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "thesaurus.h"

namespace thes::fuzz {

using WString = std::basic_string<ThesUnit>;

// Ends the run when condition is false; the fuzzer keeps the input that did it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) ::thes::fuzz::Fail(#condition, __FILE__, __LINE__);                      \
    } while (0)
[[noreturn]] void Fail(const char* condition, const char* file, int line);

// Values drawn from the input in order; once it is used up every value is 0.
struct InputReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    int32_t I32() {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= static_cast<uint32_t>(Byte()) << (8 * k);
        return static_cast<int32_t>(value);
    }
    // One of the values, chosen by the next byte.
    template <class T, size_t N> T Pick(const T (&values)[N]) { return values[Byte() % N]; }
};

// A file in memory (memfd) that the engine opens by its /proc path like any other file.
struct MemoryFile {
    int fd = -1;
    std::string path;
    WString widePath; // the path as the host gives it
};
// Creates the file once; every Replace gives it new contents.
MemoryFile& SharedMemoryFile();
void Replace(MemoryFile& file, const uint8_t* data, size_t size);

// The module as at load: counters zero, no lexicon, and the session records and lexicon handles
// of earlier inputs released, so that a long run does not grow.
void ResetModuleForInput();

// Code page 1255 bytes as UTF-16, byte by byte.
WString Decode(const std::string& bytes);

// One ThesaurusCheck call with buffers of exactly the capacities it claims (none below 0), so
// that the sanitizer sees any store past them.
struct Lookup {
    StatusCode status = 0;
    int32_t codeCount = 0;
    int32_t textUsed = 0;
    std::vector<uint32_t> codes; // the codes stored
    std::vector<ThesUnit> text;  // the units stored
};
Lookup CheckWord(SessionHandle session, int32_t mode, const WString& word, int32_t senseIndex,
                 int32_t textCapacity, int32_t codeCapacity);

// The rules every answer keeps: nothing stored past a capacity, and an answer that closes is
// laid out exactly (codeCount texts with their zero units, then two zero units).
void CheckAnswerRules(const Lookup& lookup, int32_t textCapacity, int32_t codeCapacity);

} // namespace thes::fuzz
