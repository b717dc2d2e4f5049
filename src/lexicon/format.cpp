// The lexicon file's record layouts and the headword scrambling. Stateless: the engine, the
// lexicon writer and the tools all link it, so every one of them reads and writes the same bytes.
#include "lexicon/lexicon.h"

#include <cstring>

namespace thes {

// The one key of the system. Every lexicon file is scrambled with it, so changing it would make
// every existing lexicon file unreadable.
const uint8_t EntryTextKey[kEntryTextSize] = {
    0x20, 0xB0, 0x1F, 0x44, 0xB7, 0x42, 0x94, 0x9F, 0x1D, 0x41, 0x88, 0x22,
    0x1A, 0x84, 0x98, 0x86, 0x1B, 0xC5, 0x72, 0x80, 0x82, 0x74, 0x4C, 0xAE,
};

EntryRecord ReadEntryRecord(const uint8_t* bytes) {
    EntryRecord record{};
    std::memcpy(record.text, bytes, kEntryTextSize);
    record.terminator = bytes[kEntryTerminatorOffset];
    record.reserved = ReadU16(bytes + kEntryTerminatorOffset + 1);
    record.senseWord = ReadU16(bytes + kEntrySenseWordOffset);
    record.code = bytes[kEntryCodeOffset];
    record.linkCount = bytes[kEntryLinkCountOffset];
    record.firstLink = ReadI32(bytes + kEntryFirstLinkOffset);
    return record;
}

LexiconTrailer ReadTrailer(const uint8_t* bytes) {
    LexiconTrailer trailer{};
    trailer.entryTotal = ReadI32(bytes);
    trailer.linkTotal = ReadI32(bytes + 4);
    trailer.noteTotal = ReadI32(bytes + 8);
    trailer.styleTotal = ReadI32(bytes + 12);
    return trailer;
}

// Each byte is paired with the key byte at its own position; the arithmetic wraps modulo 256.
void UnscrambleText(uint8_t* bytes) {
    for (int i = 0; i < kEntryTextSize; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] - EntryTextKey[i]);
    }
}

void ScrambleText(uint8_t* bytes) {
    for (int i = 0; i < kEntryTextSize; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] + EntryTextKey[i]);
    }
}

} // namespace thes
