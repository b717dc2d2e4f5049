// Tests of the sense list and the synonym list: their items, the bounds they apply to lexicon
// indices, their capacities (never a byte past them, only whole items), the sense numbering by
// list position, and the style classification.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "lookup/lookup.h"
#include "support/fixtures.h"

namespace thes {
namespace {

using test::Bytes;
using test::LoadedLexicon;

constexpr uint8_t kGuard = 0xA5;

WriterEntry Entry(const std::string& text, uint16_t senseWord = 0, uint8_t code = 0,
                  uint8_t linkCount = 0, int32_t firstLink = 0) {
    WriterEntry entry;
    entry.text = text;
    entry.senseWord = senseWord;
    entry.code = code;
    entry.linkCount = linkCount;
    entry.firstLink = firstLink;
    return entry;
}

WriterLink Link(uint16_t target, uint8_t relation, uint8_t note = 0, uint8_t style = 0) {
    return WriterLink{target, relation, note, style};
}

struct Item {
    uint8_t code;
    std::string text;
    bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << "{" << int(item.code) << ", '" << item.text << "'}";
}

// Reads count items of a PackedList and checks the closing zero byte behind them.
std::vector<Item> Items(const std::vector<uint8_t>& list, int32_t count) {
    std::vector<Item> items;
    size_t at = 0;
    for (int32_t k = 0; k < count; ++k) {
        Item item{list.at(at++), {}};
        while (list.at(at) != 0) item.text.push_back(static_cast<char>(list.at(at++)));
        ++at;
        items.push_back(item);
    }
    EXPECT_EQ(list.at(at), 0) << "no closing zero byte";
    return items;
}

size_t ListSize(const std::vector<Item>& items) {
    size_t size = 1;
    for (const Item& item : items) size += item.text.size() + 2;
    return size;
}

// Runs a list operation at every capacity from 0 to a little beyond its whole list: it must
// list exactly the leading items that fit whole with the closing zero byte, and write nothing at
// or beyond the capacity.
template <typename ListCall> void CheckEveryCapacity(ListCall call) {
    std::vector<uint8_t> whole(8192, kGuard);
    const int32_t total = call(whole.data(), static_cast<int32_t>(whole.size()));
    const std::vector<Item> all = Items(whole, total);
    ASSERT_GT(total, 1);
    const auto end = static_cast<int32_t>(ListSize(all));
    for (int32_t capacity = 0; capacity <= end + 2; ++capacity) {
        std::vector<uint8_t> list(static_cast<size_t>(capacity) + 16, kGuard);
        const int32_t count = call(list.data(), capacity);
        int32_t fit = 0;
        while (fit < total && ListSize(std::vector<Item>(all.begin(), all.begin() + fit + 1)) <=
                                  static_cast<size_t>(capacity))
            ++fit;
        ASSERT_EQ(count, fit) << "capacity " << capacity;
        if (capacity > 0) {
            EXPECT_EQ(Items(list, count), std::vector<Item>(all.begin(), all.begin() + fit))
                << "capacity " << capacity;
        }
        for (size_t i = static_cast<size_t>(capacity); i < list.size(); ++i)
            ASSERT_EQ(list[i], kGuard) << "capacity " << capacity << ": byte " << i << " written";
    }
}

// A word "run" of three senses, the middle one hidden; a word all of whose senses are left
// out; a word naming one sense word twice; and a run that ends the table.
LexiconImage SenseFixture() {
    LexiconImage image;
    image.entries = {
        Entry("alpha"),             // 0
        Entry("be-ta"),             // 1: a sense text holding '-'
        Entry("gamma"),             // 2
        Entry("run", 1, 2, 1, 0),   // 3
        Entry("run", 2, 130, 1, 1), // 4: hidden, yet counted in the run
        Entry("run", 2, 0, 1, 2),   // 5
        Entry("solo", 0, 3),        // 6: no sense word
        Entry("solo", 11, 3),       // 7: sense word equal to the entry total
        Entry("twin", 2, 1),        // 8
        Entry("twin", 2, 4),        // 9
        Entry("zeta", 1, 5),        // 10: the last entry
    };
    image.links = {Link(0, 128), Link(2, 129), Link(10, 131)};
    return image;
}

TEST(ListSenses, ListsTheRunsSenses) {
    LoadedLexicon lexicon(SenseFixture());
    ASSERT_TRUE(lexicon.loaded);
    const std::vector<Item> run = {{2, "be-ta"}, {0, "gamma"}};
    struct Case {
        std::string query;
        int32_t first; // -77: not found, the caller's variable stays
        std::vector<Item> items;
    };
    const Case cases[] = {
        {"run", 3, run},
        {"r-un", 3, run}, // the query's '-' bytes are ignored as the keys ignore theirs
        {"--run--", 3, run},
        {std::string(300, '-') + "run", 3, run},
        {"solo", 6, {}},
        {"twin", 8, {{1, "gamma"}, {4, "gamma"}}},
        {"zeta", 10, {{5, "be-ta"}}},
        {"beta", 1, {}},
        {"ru", -77, {}},
        {"runs", -77, {}},
        {"", -77, {}},
        {std::string(30, 'a'), -77, {}},
        {std::string(1000, 'z'), -77, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list(5120, kGuard);
        int32_t first = -77;
        const int32_t count = ListSenses(Bytes(c.query), list.data(), 5120, &first);
        EXPECT_EQ(first, c.first) << "query " << c.query;
        EXPECT_EQ(Items(list, count), c.items) << "query " << c.query;
        if (count == 0) {
            EXPECT_EQ(list[1], 0) << "query " << c.query;
        }
    }
}

TEST(ListSenses, TheListedByteLayout) {
    LoadedLexicon lexicon(SenseFixture());
    ASSERT_TRUE(lexicon.loaded);
    std::vector<uint8_t> list(32, kGuard);
    int32_t first = -1;
    ASSERT_EQ(ListSenses(Bytes("run"), list.data(), 32, &first), 2);
    // The bytes behind the closing zero byte are scratch; the capacity tests check that
    // nothing lands at or beyond the capacity.
    const std::vector<uint8_t> expected = {2,   'b', 'e', '-', 't', 'a', 0, 0,
                                           'g', 'a', 'm', 'm', 'a', 0,   0};
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 15), expected);
}

TEST(ListSenses, ListsOnlyWholeItemsWithinTheCapacity) {
    LoadedLexicon lexicon(SenseFixture());
    ASSERT_TRUE(lexicon.loaded);
    for (const char* word : {"run", "twin"}) {
        SCOPED_TRACE(word);
        CheckEveryCapacity([&](uint8_t* list, int32_t capacity) {
            int32_t first = -1;
            return ListSenses(Bytes(word), list, capacity, &first);
        });
    }
}

// A run of 200 senses whose sense word fills all 24 bytes: the host's 5120-byte scratch holds
// 196 items and the closing zero byte.
TEST(ListSenses, ALongRunStopsAtTheScratchSize) {
    LexiconImage image;
    image.entries.push_back(Entry("a"));
    image.entries.push_back(Entry(std::string(23, 'a') + "b"));
    for (int i = 0; i < 200; ++i) image.entries.push_back(Entry("b", 1, 3));
    LoadedLexicon lexicon(image);
    ASSERT_TRUE(lexicon.loaded);
    std::vector<uint8_t> list(kScratchListSize + 64, kGuard);
    int32_t first = -1;
    const int32_t count = ListSenses(Bytes("b"), list.data(), kScratchListSize, &first);
    EXPECT_EQ(first, 2);
    ASSERT_EQ(count, 196);
    const std::vector<Item> items = Items(list, count);
    EXPECT_EQ(items, std::vector<Item>(196, Item{3, std::string(23, 'a') + "b"}));
    for (size_t i = kScratchListSize; i < list.size(); ++i) ASSERT_EQ(list[i], kGuard);
}

// Senses are chosen by their position in the list; an entry the list leaves out takes no
// position, so the second listed sense of "run" is entry 5, not the hidden entry 4.
TEST(ListedSenseEntry, CountsListedSensesOnly) {
    LoadedLexicon lexicon(SenseFixture());
    ASSERT_TRUE(lexicon.loaded);
    struct Case {
        std::string query;
        int32_t first;
        int32_t sense;
        int32_t entry;
    };
    const Case cases[] = {
        {"run", 3, 0, 3},    {"run", 3, 1, 5},   {"run", 3, 2, -1},
        {"r-un", 3, 1, 5},   {"run", 3, -1, -1}, {"run", -1, 0, -1},
        {"solo", 6, 0, -1},  {"twin", 8, 1, 9},  {"zeta", 10, 0, 10},
        {"zeta", 10, 1, -1}, {"walk", 3, 0, -1}, {std::string(40, 'r'), 3, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListedSenseEntry(Bytes(c.query), c.first, c.sense), c.entry)
            << c.query << " sense " << c.sense;
    }
    // The words of the second listed sense are those of entry 5; the hidden entry 4 holds others.
    std::vector<uint8_t> list(64, kGuard);
    const int32_t entry = ListedSenseEntry(Bytes("run"), 3, 1);
    int32_t count = ListSynonyms(3, entry - 3, list.data(), 64);
    EXPECT_EQ(Items(list, count), (std::vector<Item>{{131, "zeta"}}));
    count = ListSynonyms(3, 1, list.data(), 64);
    EXPECT_EQ(Items(list, count), (std::vector<Item>{{129, "gamma"}}));
}

// Senses that refuse, fall back to the placeholder, run past the link table, or skip every
// link, beside one main sense that exercises targets, notes and styles at their bounds.
LexiconImage SynonymFixture() {
    LexiconImage image;
    image.entries = {
        Entry("a-b"),              // 0
        Entry("cat"),              // 1
        Entry("dog"),              // 2
        Entry("s0", 1, 0, 0, -5),  // 3: no links; firstLink is not read
        Entry("s1", 1, 0, 101, 0), // 4: more links than a sense may have
        Entry("s2", 1, 0, 1, 13),  // 5: firstLink equal to the link total
        Entry("s3", 1, 0, 1, -1),  // 6
        Entry("s4", 1, 0, 10, 0),  // 7: the main sense
        Entry("s5", 1, 0, 5, 10),  // 8: runs past the link table's end
        Entry("s6", 1, 0, 1, 12),  // 9: its one link is skipped
    };
    image.links = {
        Link(1, 128),       // 0
        Link(10, 128),      // 1: target equal to the entry total: skipped
        Link(0, 129),       // 2: target 0 is an entry like any other
        Link(2, 130, 2),    // 3: the second note
        Link(1, 128, 4),    // 4: note equal to the note total: none
        Link(1, 128, 3),    // 5: a note that fills its record
        Link(2, 140, 0, 1), // 6: slang
        Link(2, 140, 0, 2), // 7: a style that keeps the relation
        Link(2, 140, 0, 3), // 8: a style no label names
        Link(2, 140, 0, 4), // 9: style equal to the style total: not used
        Link(1, 141),       // 10
        Link(0, 142, 1),    // 11
        Link(60000, 1),     // 12: far outside the entry table
    };
    image.notes = {"n1", "second", "0123456789", "last"};
    image.styles = {"\xF1\xEC\xF0\xE2", "\xF0\xE3\xE9\xF8", "xyz", "\xF1\xEC\xF0\xE2"};
    return image;
}

const std::vector<Item> kMainSense = {
    {128, "cat"}, {129, "a-b"}, {130, "dog second"}, {128, "cat"}, {128, "cat 0123456789"},
    {132, "dog"}, {140, "dog"}, {134, "dog"},        {140, "dog"},
};

TEST(ListSynonyms, ListsTheLinksOfTheSense) {
    LoadedLexicon lexicon(SynonymFixture());
    ASSERT_TRUE(lexicon.loaded);
    struct Case {
        int32_t first;
        int32_t offset;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {0, 7, kMainSense},
        {5, 2, kMainSense}, // the same entry, counted from another first match
        {0, 8, {{141, "cat"}, {142, "a-b n1"}}},
        {0, 3, {{137, ""}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> list(kScratchListSize, kGuard);
        const int32_t count = ListSynonyms(c.first, c.offset, list.data(), kScratchListSize);
        EXPECT_EQ(Items(list, count), c.items) << c.first << " + " << c.offset;
    }
}

TEST(ListSynonyms, ThePlaceholderItem) {
    LoadedLexicon lexicon(SynonymFixture());
    ASSERT_TRUE(lexicon.loaded);
    std::vector<uint8_t> list(8, kGuard);
    ASSERT_EQ(ListSynonyms(3, 0, list.data(), 3), 1);
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 4),
              (std::vector<uint8_t>{0x89, 0, 0, kGuard}));
    std::vector<uint8_t> small(8, kGuard);
    EXPECT_EQ(ListSynonyms(3, 0, small.data(), 2), 0);
    EXPECT_EQ(small, std::vector<uint8_t>(8, kGuard));
}

// Senses that give nothing leave the list as it was; one whose every link is skipped is an
// empty list.
TEST(ListSynonyms, RefusedSensesWriteNothing) {
    LoadedLexicon lexicon(SynonymFixture());
    ASSERT_TRUE(lexicon.loaded);
    const std::pair<int32_t, int32_t> refused[] = {
        {0, 4},          {0, 5}, {0, 6}, {0, 10}, {10, 0}, {0, -1}, {-5, 2}, {INT32_MAX, INT32_MAX},
        {INT32_MIN, -1},
    };
    for (auto [first, offset] : refused) {
        std::vector<uint8_t> list(64, kGuard);
        EXPECT_EQ(ListSynonyms(first, offset, list.data(), 64), 0) << first << " + " << offset;
        EXPECT_EQ(list, std::vector<uint8_t>(64, kGuard)) << first << " + " << offset;
    }
    std::vector<uint8_t> list(64, kGuard);
    EXPECT_EQ(ListSynonyms(0, 9, list.data(), 64), 0);
    EXPECT_EQ(list[0], 0);
}

// Asking ahead for a sense's words reads only inside the tables (the sanitizer build checks the
// reads), whatever the entry's links, and changes nothing.
TEST(PrefetchSynonyms, ReadsOnlyInsideTheTables) {
    LoadedLexicon lexicon(SynonymFixture());
    ASSERT_TRUE(lexicon.loaded);
    const std::vector<uint8_t> entries(lexiconTables.entries,
                                       lexiconTables.entries + 10 * kEntrySize);
    for (int32_t index : {INT32_MIN, -1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, INT32_MAX}) {
        PrefetchSynonyms(index);
    }
    EXPECT_EQ(std::vector<uint8_t>(lexiconTables.entries, lexiconTables.entries + 10 * kEntrySize),
              entries);
}

TEST(ListSynonyms, ListsOnlyWholeItemsWithinTheCapacity) {
    LoadedLexicon lexicon(SynonymFixture());
    ASSERT_TRUE(lexicon.loaded);
    CheckEveryCapacity(
        [](uint8_t* list, int32_t capacity) { return ListSynonyms(0, 7, list, capacity); });
}

// A sense of 100 links, each a 24-byte word with a 9-byte note, takes 3601 bytes; one more
// link than a sense may have gives nothing.
TEST(ListSynonyms, AHundredLinks) {
    LexiconImage image;
    image.entries = {Entry(std::string(24, 'w')), Entry("x", 1, 0, 100, 0),
                     Entry("y", 1, 0, 101, 0)};
    image.links.assign(101, Link(0, 128, 1));
    image.notes = {"123456789", "end"};
    LoadedLexicon lexicon(image);
    ASSERT_TRUE(lexicon.loaded);
    const Item item{128, std::string(24, 'w') + " 123456789"};
    std::vector<uint8_t> list(kScratchListSize, kGuard);
    ASSERT_EQ(ListSynonyms(0, 1, list.data(), kScratchListSize), 100);
    EXPECT_EQ(Items(list, 100), std::vector<Item>(100, item));
    EXPECT_EQ(list[3601], kGuard);
    EXPECT_EQ(ListSynonyms(0, 1, list.data(), 3600), 99);

    std::vector<uint8_t> untouched(kScratchListSize, kGuard);
    EXPECT_EQ(ListSynonyms(0, 2, untouched.data(), kScratchListSize), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(kScratchListSize, kGuard));
}

// Each style record is exactly 25 bytes, so a read past it would be caught.
TEST(ClassifyStyle, LabelsAndTheRelationList) {
    struct Case {
        const char* what;
        std::string text; // padded with zero bytes to 25
        uint8_t expected;
    };
    const uint8_t relation = 150;
    const std::string slang = "\xF1\xEC\xF0\xE2";
    const Case cases[] = {
        {"slang", slang, 132},
        {"colloquial", "\xE1\xEC\xF9\xE5\xEF \xE4\xE3\xE9\xE1\xE5\xF8", 133},
        {"vulgar", "\xE4\xEE\xE5\xF0\xE9\xFA", 135},
        {"slang with bytes after its zero", slang + std::string("\0AB", 3), 132},
        {"high style", "\xEE\xEC\xE9\xF6\xE9\xFA", relation},
        {"literary", "\xF1\xF4\xF8\xE5\xFA\xE9\xFA", relation},
        {"rare", "\xF0\xE3\xE9\xF8", relation},
        {"biblical", "\xE1\xEC\xF9\xE5\xEF \xE4\xEE\xF7\xF8\xE0", relation},
        {"rabbinic", "\xE1\xEC\xF9\xE5\xEF \xE7\xE6\x22\xEC", relation},
        {"scholarly", "\xEC\xEE\xE3\xF0\xE9\xFA", relation},
        {"archaic", "\xEE\xE9\xE5\xF9\xEF", relation},
        {"empty", "", relation},
        {"a single comma", ",", relation},
        {"across a comma", "\xFA,\xF1\xF4", relation},
        {"the common start of two labels", "\xE1\xEC\xF9\xE5\xEF", relation},
        {"unknown", "xyz", 134},
        {"slang and a further word", slang + " \xF9\xEC", 134},
        {"colloquial cut short", "\xE1\xEC\xF9\xE5\xEF \xE4\xE3", 134},
        {"25 bytes from the list, no zero",
         "\x2C\xEE\xEC\xE9\xF6\xE9\xFA\x2C\xF1\xF4\xF8\xE5\xFA"
         "\xE9\xFA\x2C\xF0\xE3\xE9\xF8\x2C\xE1\xEC\xF9\xE5",
         relation},
        {"25 bytes not in the list, no zero", std::string(25, 'q'), 134},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.text.size(), 25u) << c.what;
        std::vector<uint8_t> record(c.text.begin(), c.text.end());
        record.resize(25, 0);
        EXPECT_EQ(ClassifyStyle(record.data(), relation), c.expected) << c.what;
    }
}

} // namespace
} // namespace thes
