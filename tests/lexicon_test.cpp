// Tests of the lexicon store: the record reads and headword scrambling, the
// writer's byte layout and refusals, and the loader on well-formed files and on
// files it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace thes {
namespace {

using test::TempDir;
using test::WriteFile;
using test::WriteFixture;

std::vector<uint8_t> Bytes(const LexiconImage& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteLexicon(image, bytes, error)) << error;
    return bytes;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Block(const uint8_t* block, int32_t total, int recordSize) {
    return {block, block + static_cast<size_t>(total) * recordSize};
}

// A small lexicon with records in every table, including a headword that fills
// all 24 bytes.
LexiconImage SmallImage() {
    LexiconImage image;
    WriterEntry full;
    full.text = std::string(24, '\xE0');
    full.senseWord = 1;
    full.linkCount = 2;
    WriterEntry dashed;
    dashed.text = "ab-cd";
    dashed.code = 3;
    dashed.linkCount = 1;
    dashed.firstLink = 2;
    image.entries = {full, dashed};
    image.links = {{1, 128, 1, 0}, {0, 129, 0, 1}, {1, 130, 0, 0}};
    image.notes = {"note", "123456789"};
    image.styles = {"style", std::string(24, 's')};
    return image;
}

// Every test that loads leaves the process with no lexicon and no allocation
// hook.
struct LexiconTest : ::testing::Test {
    void TearDown() override {
        platform::SetAllocationHook(nullptr);
        UnloadLexicon();
    }
    TempDir dir;
};

TEST(LexiconFormat, ScramblingAddsTheKeyBytewise) {
    // Plain "a", alef: 0x61 + 0x20 = 0x81; 0xE0 + 0xB0 = 0x190, kept as 0x90. The
    // zero padding becomes the key bytes themselves.
    uint8_t text[kEntryTextSize] = {0x61, 0xE0};
    ScrambleText(text);
    EXPECT_EQ(text[0], 0x81);
    EXPECT_EQ(text[1], 0x90);
    EXPECT_EQ(text[2], 0x1F);
    EXPECT_EQ(text[23], 0xAE);
    UnscrambleText(text);
    EXPECT_EQ(text[0], 0x61);
    EXPECT_EQ(text[1], 0xE0);
    for (int i = 2; i < kEntryTextSize; ++i) EXPECT_EQ(text[i], 0) << i;

    // Every byte value at every position comes back, and each position uses its
    // own key byte (a wrong pairing would show as a difference at some position).
    for (int value = 0; value < 256; ++value) {
        uint8_t bytes[kEntryTextSize + 2];
        std::memset(bytes, value, sizeof bytes);
        ScrambleText(bytes);
        for (int i = 0; i < kEntryTextSize; ++i) {
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(value + EntryTextKey[i])) << i;
        }
        EXPECT_EQ(bytes[kEntryTextSize], value) << "touched past the 24 bytes";
        UnscrambleText(bytes);
        for (int i = 0; i < kEntryTextSize; ++i) ASSERT_EQ(bytes[i], value) << i;
    }
}

TEST(LexiconFormat, RecordReadsTakeLittleEndianFieldsAtUnalignedOffsets) {
    // Read one byte past an odd address so the 16- and 32-bit fields sit
    // unaligned.
    uint8_t raw[1 + kEntrySize] = {};
    uint8_t* entry = raw + 1;
    for (int i = 0; i < kEntryTextSize; ++i) entry[i] = static_cast<uint8_t>(0xA0 + i);
    const uint8_t fields[] = {0x07, 0x34, 0x12, 0xEF, 0xBE, 0x82, 0x64, 0xFE, 0xFF, 0xFF, 0xFF};
    std::memcpy(entry + kEntryTextSize, fields, sizeof fields);
    const EntryRecord record = ReadEntryRecord(entry);
    EXPECT_EQ(0, std::memcmp(record.text, entry, kEntryTextSize));
    EXPECT_EQ(record.terminator, 0x07);
    EXPECT_EQ(record.reserved, 0x1234);
    EXPECT_EQ(record.senseWord, 0xBEEF);
    EXPECT_EQ(record.code, 130);
    EXPECT_EQ(record.linkCount, 100);
    EXPECT_EQ(record.firstLink, -2);

    const uint8_t link[] = {0x02, 0x01, 0x80, 0x03, 0x04};
    const LinkRecord linkRecord = ReadLinkRecord(link);
    EXPECT_EQ(linkRecord.target, 0x0102);
    EXPECT_EQ(linkRecord.relation, 0x80);
    EXPECT_EQ(linkRecord.note, 3);
    EXPECT_EQ(linkRecord.style, 4);

    const uint8_t trailer[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
    const LexiconTrailer totals = ReadTrailer(trailer);
    EXPECT_EQ(totals.entryTotal, 0x04030201);
    EXPECT_EQ(totals.linkTotal, -1);
    EXPECT_EQ(totals.noteTotal, INT32_MIN);
    EXPECT_EQ(totals.styleTotal, INT32_MAX);
}

TEST(LexiconWriter, LaysOutEveryRecordAndTheTrailer) {
    LexiconImage image;
    WriterEntry entry;
    entry.text = "a\xE0";
    entry.terminator = 0x07;
    entry.reserved = 0x1234;
    entry.senseWord = 0xBEEF;
    entry.code = 130;
    entry.linkCount = 100;
    entry.firstLink = -2;
    image.entries = {entry};
    image.links = {{0x0102, 0x80, 3, 4}};
    image.notes = {"xy"};
    image.styles = {"s"};

    std::vector<uint8_t> expected = {0x81, 0x90};
    expected.insert(expected.end(), EntryTextKey + 2, EntryTextKey + kEntryTextSize);
    const std::vector<uint8_t> rest = {
        0x07, 0x34, 0x12, 0xEF, 0xBE, 0x82, 0x64, 0xFE, 0xFF, 0xFF,
        0xFF,                                                    // entry fields
        0x02, 0x01, 0x80, 0x03, 0x04,                            // link
        'x',  'y',  0,    0,    0,    0,    0,    0,    0,    0, // note
        's',  0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,                            // style
        1,    0,    0,    0,    1,    0,    0,    0,    1,    0,    0, 0, 1, 0, 0, 0, // trailer
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Bytes(image), expected);

    // An empty image is a trailer of zeros.
    EXPECT_EQ(Bytes(LexiconImage{}), std::vector<uint8_t>(kTrailerSize, 0));
}

TEST(LexiconWriter, RefusesTextsLongerThanTheirRecords) {
    struct Case {
        const char* name;
        LexiconImage image;
        const char* reason;
    };
    const auto entryOf = [](size_t length) {
        LexiconImage image;
        image.entries.resize(2);
        image.entries[1].text = std::string(length, 'a');
        return image;
    };
    const auto notesOf = [](size_t length) {
        LexiconImage image;
        image.notes = {"", std::string(length, 'n')};
        return image;
    };
    const auto stylesOf = [](size_t length) {
        LexiconImage image;
        image.styles = {"", std::string(length, 's')};
        return image;
    };
    const Case cases[] = {
        {"entry", entryOf(25), "entry 1"},
        {"note", notesOf(11), "note 1"},
        {"style", stylesOf(26), "style 1"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(WriteLexicon(c.image, bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.name;
    }
    // Texts that fill their records exactly are written, with no NUL inside the
    // record.
    for (const LexiconImage& image : {entryOf(24), notesOf(10), stylesOf(25)}) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(WriteLexicon(image, bytes, error)) << error;
    }
    const std::vector<uint8_t> note = Bytes(notesOf(10));
    EXPECT_EQ(std::vector<uint8_t>(note.begin() + kNoteSize, note.begin() + 2 * kNoteSize),
              std::vector<uint8_t>(kNoteSize, 'n'));
}

TEST_F(LexiconTest, WriteLexiconFileReplacesTheTargetOnlyWhenComplete) {
    const std::string path = dir.file("lex.dat");
    WriteFile(path, {9, 9, 9});
    WriteFixture(path, SmallImage());
    EXPECT_EQ(ReadWholeFile(path), Bytes(SmallImage()));

    // A refused image leaves the existing file as it was.
    LexiconImage bad;
    bad.notes = {std::string(11, 'n')};
    std::string error;
    EXPECT_FALSE(WriteLexiconFile(bad, path, error));
    EXPECT_EQ(ReadWholeFile(path), Bytes(SmallImage()));

    // A target that cannot be replaced (a non-empty directory) fails and leaves
    // no temporary.
    const std::string blocked = dir.file("blocked");
    std::filesystem::create_directory(blocked);
    WriteFile(blocked + "/inside", {1});
    error.clear();
    EXPECT_FALSE(WriteLexiconFile(SmallImage(), blocked, error));
    EXPECT_FALSE(error.empty());
    // A directory that does not exist cannot take the temporary.
    error.clear();
    EXPECT_FALSE(WriteLexiconFile(SmallImage(), dir.file("missing/lex.dat"), error));
    EXPECT_FALSE(error.empty());

    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "lex.dat"}));
}

TEST_F(LexiconTest, LoadsTheTablesAsWritten) {
    const std::string path = dir.file("lex.dat");
    const LexiconImage image = SmallImage();
    WriteFixture(path, image);
    const std::vector<uint8_t> bytes = Bytes(image);

    ASSERT_TRUE(LoadLexicon(path.c_str()));
    const LexiconTables& t = lexiconTables;
    ASSERT_EQ(t.entryTotal, 2);
    ASSERT_EQ(t.linkTotal, 3);
    ASSERT_EQ(t.noteTotal, 2);
    ASSERT_EQ(t.styleTotal, 2);
    size_t offset = 0;
    for (auto [block, total, size] :
         {std::tuple{t.entries, t.entryTotal, kEntrySize},
          std::tuple{t.links, t.linkTotal, kLinkSize}, std::tuple{t.notes, t.noteTotal, kNoteSize},
          std::tuple{t.styles, t.styleTotal, kStyleSize}}) {
        const size_t length = static_cast<size_t>(total) * size;
        EXPECT_EQ(Block(block, total, size),
                  std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + length));
        offset += length;
    }
    EXPECT_EQ(ReadLinkRecord(t.links + 2 * kLinkSize).relation, 130);
    EXPECT_EQ(ReadEntryRecord(t.entries + kEntrySize).firstLink, 2);

    // The short headword reads up to its NUL, '-' kept; the tables stay
    // scrambled.
    uint8_t text[kEntryTextBuffer];
    ReadEntryText(1, text);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "ab-cd");
    EXPECT_NE(t.entries[kEntrySize], 'a');
}

TEST_F(LexiconTest, FullHeadwordEndsAtTheTerminatorAndByte25) {
    LexiconImage image;
    image.entries.resize(3);
    image.entries[0].text = std::string(24, '\xE0');
    image.entries[1].text = std::string(24, '\xE1');
    image.entries[1].terminator = 'x'; // a faulty terminator: byte 25 still ends the text
    image.entries[2].text = "ab";
    image.entries[2].terminator = 'y';
    const std::string path = dir.file("lex.dat");
    WriteFixture(path, image);
    ASSERT_TRUE(LoadLexicon(path.c_str()));

    uint8_t text[kEntryTextBuffer];
    std::memset(text, 0x55, sizeof text);
    ReadEntryText(0, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), std::string(24, '\xE0'));
    EXPECT_EQ(text[24], 0);
    EXPECT_EQ(text[25], 0);

    std::memset(text, 0x55, sizeof text);
    ReadEntryText(1, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), std::string(24, '\xE1') + "x");
    EXPECT_EQ(text[25], 0);

    ReadEntryText(2, text);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "ab");
    EXPECT_EQ(text[24], 'y');
}

TEST_F(LexiconTest, RefusesFilesThatDoNotSupplyTheirTables) {
    const std::vector<uint8_t> good = Bytes(SmallImage());
    const std::vector<uint8_t> trailer(good.end() - kTrailerSize, good.end());
    const size_t tablesSize = good.size() - kTrailerSize;
    const std::string path = dir.file("lex.dat");

    // The tables cut short at every length, at every table boundary and inside
    // every record, with the trailer still announcing them all.
    for (size_t kept = 0; kept < tablesSize; ++kept) {
        std::vector<uint8_t> file(good.begin(), good.begin() + kept);
        file.insert(file.end(), trailer.begin(), trailer.end());
        WriteFile(path, file);
        EXPECT_FALSE(LoadLexicon(path.c_str())) << kept;
        EXPECT_EQ(lexiconTables.entryTotal, 0) << kept;
    }
    // Files too short to hold a trailer.
    for (size_t length = 0; length < kTrailerSize; ++length) {
        WriteFile(path, std::vector<uint8_t>(length, 0));
        EXPECT_FALSE(LoadLexicon(path.c_str())) << length;
        EXPECT_EQ(lexiconTables.entryTotal, 0) << length;
    }
    // No file at all.
    EXPECT_FALSE(LoadLexicon(dir.file("absent.dat").c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 0);

    // The intact file still loads afterwards.
    WriteFile(path, good);
    EXPECT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 2);
}

TEST_F(LexiconTest, RefusesNegativeAndHugeTotals) {
    // The good file with one total replaced; its bytes would not suffice for a
    // huge total.
    const std::vector<uint8_t> good = Bytes(SmallImage());
    const std::string path = dir.file("lex.dat");
    for (int field = 0; field < 4; ++field) {
        for (int32_t total : {-1, INT32_MIN, INT32_MAX, 0x7FFFFFF0 / kEntrySize}) {
            std::vector<uint8_t> file = good;
            const auto bits = static_cast<uint32_t>(total);
            for (int k = 0; k < 4; ++k) {
                file[file.size() - kTrailerSize + field * 4 + k] =
                    static_cast<uint8_t>(bits >> (8 * k));
            }
            WriteFile(path, file);
            EXPECT_FALSE(LoadLexicon(path.c_str())) << field << " " << total;
            EXPECT_EQ(lexiconTables.entryTotal, 0) << field << " " << total;
        }
    }
}

TEST_F(LexiconTest, EmptyEntryTableLoadsButLeavesNothingLoaded) {
    const std::string path = dir.file("lex.dat");
    WriteFile(path, std::vector<uint8_t>(kTrailerSize, 0));
    EXPECT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 0);

    // Links and notes without entries: still not loaded, and nothing kept for
    // them.
    LexiconImage noEntries = SmallImage();
    noEntries.entries.clear();
    WriteFixture(path, noEntries);
    EXPECT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 0);
    EXPECT_EQ(lexiconTables.links, nullptr);

    // The next load reads a file again.
    WriteFixture(path, SmallImage());
    EXPECT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 2);
}

TEST_F(LexiconTest, EmptyNoteAndStyleTablesLoad) {
    LexiconImage image = SmallImage();
    image.notes.clear();
    image.styles.clear();
    const std::string path = dir.file("lex.dat");
    WriteFixture(path, image);
    ASSERT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 2);
    EXPECT_EQ(lexiconTables.noteTotal, 0);
    EXPECT_EQ(lexiconTables.styleTotal, 0);
}

TEST_F(LexiconTest, ExtraBytesBeforeTheTrailerAreIgnored) {
    std::vector<uint8_t> file = Bytes(SmallImage());
    file.insert(file.end() - kTrailerSize, 7, 0xCC);
    const std::string path = dir.file("lex.dat");
    WriteFile(path, file);
    ASSERT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.styleTotal, 2);
    EXPECT_EQ(Block(lexiconTables.styles, 2, kStyleSize),
              std::vector<uint8_t>(file.end() - kTrailerSize - 7 - 2 * kStyleSize,
                                   file.end() - kTrailerSize - 7));
}

TEST_F(LexiconTest, LoadWhileLoadedKeepsTheFirstLexicon) {
    const std::string first = dir.file("first.dat");
    const std::string second = dir.file("second.dat");
    WriteFixture(first, SmallImage());
    LexiconImage other = SmallImage();
    other.entries.resize(5);
    WriteFixture(second, other);

    UnloadLexicon(); // nothing loaded: no effect
    EXPECT_EQ(lexiconTables.entryTotal, 0);
    ASSERT_TRUE(LoadLexicon(first.c_str()));
    const uint8_t* entries = lexiconTables.entries;
    EXPECT_TRUE(LoadLexicon(second.c_str()));
    EXPECT_TRUE(LoadLexicon(dir.file("absent.dat").c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 2);
    EXPECT_EQ(lexiconTables.entries, entries);

    // Unloading and loading reads the file again: a changed file gives the new
    // tables.
    UnloadLexicon();
    EXPECT_EQ(lexiconTables.entryTotal, 0);
    WriteFixture(first, other);
    ASSERT_TRUE(LoadLexicon(first.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 5);
}

// Fails the allocation numbered failAt (from 0) and counts the allocations
// asked for.
int allocationsAsked = 0;
int failAt = -1;
bool FailOneAllocation(size_t) {
    return allocationsAsked++ != failAt;
}

TEST_F(LexiconTest, AllocationFailureOfAnyBlockLeavesNothingLoaded) {
    // The hook belongs to the platform's heap; without it there is nothing to exercise here.
    platform::SetAllocationHook([](size_t) { return false; });
    void* probe = platform::Allocate(1);
    platform::SetAllocationHook(nullptr);
    if (probe != nullptr) {
        platform::Release(probe);
        GTEST_SKIP() << "the heap does not honour the allocation hook yet";
    }

    const std::string path = dir.file("lex.dat");
    WriteFixture(path, SmallImage());
    for (failAt = 0; failAt < 4; ++failAt) {
        allocationsAsked = 0;
        platform::SetAllocationHook(FailOneAllocation);
        EXPECT_FALSE(LoadLexicon(path.c_str())) << failAt;
        platform::SetAllocationHook(nullptr);
        EXPECT_EQ(allocationsAsked, failAt + 1) << "allocations go on after a failure";
        EXPECT_EQ(lexiconTables.entryTotal, 0) << failAt;
    }
    // The blocks allocated before each failure were released; the sanitizer's
    // leak check reports any that were not. A load without the hook succeeds
    // again.
    EXPECT_TRUE(LoadLexicon(path.c_str()));
    EXPECT_EQ(lexiconTables.entryTotal, 2);
}

} // namespace
} // namespace thes
