// What the fuzz targets share: the input reader's file in memory, resetting the module between
// inputs, and the lookup call with exactly sized buffers and the rules its answers keep.
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "thes/module.h"

namespace thes::fuzz {

void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

MemoryFile& SharedMemoryFile() {
    static MemoryFile file = [] {
        MemoryFile made;
        made.fd = memfd_create("thes-fuzz-lexicon", 0);
        FUZZ_CHECK(made.fd >= 0);
        made.path = "/proc/self/fd/" + std::to_string(made.fd);
        for (char c : made.path) made.widePath.push_back(static_cast<ThesUnit>(c));
        return made;
    }();
    return file;
}

void Replace(MemoryFile& file, const uint8_t* data, size_t size) {
    FUZZ_CHECK(ftruncate(file.fd, 0) == 0);
    size_t written = 0;
    while (written < size) {
        const ssize_t now =
            pwrite(file.fd, data + written, size - written, static_cast<off_t>(written));
        FUZZ_CHECK(now > 0);
        written += static_cast<size_t>(now);
    }
}

void ResetModuleForInput() {
    ResetModuleForTesting();
    // The module keeps its records for the life of the process; a fuzzing process lives for
    // millions of inputs, so the harness releases them itself once an input is done with them.
    while (issuedSessions != nullptr) {
        SessionCell* next = issuedSessions->next;
        platform::Release(issuedSessions);
        issuedSessions = next;
    }
    while (issuedLexiconHandles != nullptr) {
        LexiconCell* next = issuedLexiconHandles->next;
        platform::Release(issuedLexiconHandles);
        issuedLexiconHandles = next;
    }
}

WString Decode(const std::string& bytes) {
    WString out;
    for (char byte : bytes) out.push_back(platform::DecodeCp1255(static_cast<uint8_t>(byte)));
    return out;
}

namespace {
constexpr int32_t kUntouched = -7; // the counts as the host left them
}

Lookup CheckWord(SessionHandle session, int32_t mode, const WString& word, int32_t senseIndex,
                 int32_t textCapacity, int32_t codeCapacity) {
    const size_t textUnits = textCapacity > 0 ? static_cast<size_t>(textCapacity) : 0;
    const size_t codeUnits = codeCapacity > 0 ? static_cast<size_t>(codeCapacity) : 0;
    auto* text = new ThesUnit[textUnits];
    auto* codes = new uint32_t[codeUnits];
    const void* pointers[1] = {word.c_str()};
    const QueryRecord query{word.c_str(), pointers, static_cast<int32_t>(word.size()), 1,
                            senseIndex};
    ResultRecord result{text, codes, 0, textCapacity, codeCapacity, 0, kUntouched, kUntouched};

    Lookup lookup;
    lookup.status = ThesaurusCheck(session, mode, &query, &result);
    lookup.codeCount = result.codeCount;
    lookup.textUsed = result.textUsed;
    if (result.textUsed > 0 && static_cast<size_t>(result.textUsed) <= textUnits) {
        lookup.text.assign(text, text + result.textUsed);
    }
    if (result.codeCount > 0 && static_cast<size_t>(result.codeCount) <= codeUnits) {
        lookup.codes.assign(codes, codes + result.codeCount);
    }
    delete[] text;
    delete[] codes;
    return lookup;
}

void CheckAnswerRules(const Lookup& lookup, int32_t textCapacity, int32_t codeCapacity) {
    // A negative capacity is room for nothing.
    textCapacity = std::max(textCapacity, 0);
    codeCapacity = std::max(codeCapacity, 0);
    const bool untouched = lookup.codeCount == kUntouched && lookup.textUsed == kUntouched;
    switch (lookup.status) {
    case StatusInvalidSession:
    case StatusNotSupported:
    case StatusOutOfMemory:
    case StatusBadEntry:
        FUZZ_CHECK(untouched);
        return;
    case StatusModuleError: // a refused argument, or a sense out of range
        FUZZ_CHECK(untouched || (lookup.codeCount == 0 && lookup.textUsed == 0));
        return;
    case StatusNoSynonyms:
        FUZZ_CHECK(lookup.codeCount == 0 && lookup.textUsed == 0);
        return;
    case StatusBufferTooSmall: // a refused word, or the items stored before the one that failed
        if (untouched) return;
        FUZZ_CHECK(lookup.textUsed >= 0 && lookup.textUsed <= textCapacity);
        FUZZ_CHECK(lookup.codeCount >= 0 && lookup.codeCount <= codeCapacity);
        return;
    case StatusOk:
    case StatusNotFound: {
        FUZZ_CHECK(lookup.textUsed >= 2 && lookup.textUsed <= textCapacity);
        FUZZ_CHECK(lookup.codeCount >= 0 && lookup.codeCount <= codeCapacity);
        FUZZ_CHECK(static_cast<int32_t>(lookup.text.size()) == lookup.textUsed);
        const size_t end = lookup.text.size();
        FUZZ_CHECK(lookup.text[end - 1] == 0 && lookup.text[end - 2] == 0);
        int32_t texts = 0;
        for (size_t i = 0; i + 2 < end; ++i) texts += lookup.text[i] == 0;
        FUZZ_CHECK(texts == lookup.codeCount);
        for (uint32_t code : lookup.codes) FUZZ_CHECK(code < 256);
        if (lookup.status == StatusNotFound) FUZZ_CHECK(lookup.codeCount == 0);
        return;
    }
    default:
        FUZZ_CHECK(!"a status the engine does not return");
    }
}

} // namespace thes::fuzz
