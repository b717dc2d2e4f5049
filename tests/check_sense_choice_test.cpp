// Tests of the words of a sense where the sense list would not hold every sense: the number of
// senses and the chosen one are those of the list that the senses call gives, also when the
// words call works them out without writing that list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "lexicon/lexicon.h"
#include "lookup/lookup.h"
#include "support/fixtures.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::test;

namespace {

// "many" has 200 senses named by 24-byte texts, of which the 5120-byte list holds 196; "short"
// has 190 senses with 4-byte names, which all fit. The words of sense k are "wk".
std::vector<FixtureSense> LongRuns() {
    std::vector<FixtureSense> senses;
    for (int k = 0; k < 200; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%020d%04d", 0, k);
        senses.push_back(
            {"many", 0, std::string(name).replace(0, 4, "name"), {{"w" + std::to_string(k), 128}}});
    }
    for (int k = 0; k < 190; ++k) {
        senses.push_back({"short",
                          1,
                          "s" + std::to_string(1000 + k).substr(1),
                          {{"v" + std::to_string(k), 129}}});
    }
    return senses;
}

WString Ascii(const std::string& text) {
    return WString(text.begin(), text.end());
}

TEST(SenseChoice, TheSensesTheListHolds) {
    ResetModule();
    TempDir dir;
    const std::string path = dir.file("long.thes");
    WriteFixture(path, BuildLexicon(LongRuns()));
    {
        HostSession host(path);
        ASSERT_EQ(host.openStatus, StatusOk);
        struct Case {
            const char16_t* word;
            int32_t senses;
            const char* wordPrefix;
        };
        for (const Case& c : {Case{u"many", 196, "w"}, Case{u"short", 190, "v"}}) {
            const Answer senses = Check(host.session, LookupSenses, W(c.word), 0, 8192, 512);
            ASSERT_EQ(senses.status, StatusOk);
            ASSERT_EQ(senses.codeCount, c.senses);
            for (int32_t k : {0, c.senses / 2, c.senses - 1}) {
                const Answer words = Check(host.session, LookupSynonyms, W(c.word), k);
                EXPECT_EQ(words.status, StatusOk) << k;
                EXPECT_EQ(words.texts,
                          std::vector<WString>{Ascii(c.wordPrefix + std::to_string(k))})
                    << k;
            }
            EXPECT_EQ(Check(host.session, LookupSynonyms, W(c.word), c.senses).status,
                      StatusModuleError);
        }
    }
    ResetModule();
}

// Runs of random length whose sense words have random lengths, some entries hidden: for every
// capacity the number of senses and the chosen entry agree with the list ListSensesOfRun writes.
TEST(SenseChoice, AgreesWithTheWrittenList) {
    std::mt19937 random(5120);
    LexiconImage image;
    image.entries.resize(1); // entry 0: no text, named by nothing
    for (int k = 1; k <= 40; ++k) {
        WriterEntry word;
        word.text = std::string(static_cast<size_t>(k % 24 + 1), 'a') + static_cast<char>('a' + k);
        word.text.resize(std::min<size_t>(word.text.size(), kEntryTextSize));
        image.entries.push_back(word);
    }
    // The run: 260 entries of the key "zz", after the sense words so the table stays sorted.
    for (int k = 0; k < 260; ++k) {
        WriterEntry sense;
        sense.text = "zz";
        sense.code = random() % 7 == 0 ? kHiddenSenseCode : 1;
        sense.senseWord = static_cast<uint16_t>(random() % 42); // 0: not listed
        image.entries.push_back(sense);
    }
    std::sort(image.entries.begin() + 1, image.entries.begin() + 41,
              [](const WriterEntry& a, const WriterEntry& b) { return a.text < b.text; });
    TempDir dir;
    const std::string path = dir.file("choice.lex");
    WriteFixture(path, image);
    UnloadLexicon();
    ASSERT_TRUE(LoadLexicon(path.c_str()));

    std::vector<uint8_t> list(kScratchListSize);
    for (int32_t length = 1; length <= 260; length += 37) {
        const HeadwordRun run{41, 41 + length};
        // Every capacity up to a few items, where an item may just fit or just not, and a few
        // larger ones.
        std::vector<int32_t> capacities = {kScratchListSize, 27 * 40 + 1, 27 * 40, 600};
        for (int32_t capacity = 1; capacity <= 200; ++capacity) capacities.push_back(capacity);
        for (int32_t capacity : capacities) {
            int32_t first = -1;
            const int32_t count = ListSensesOfRun(run, list.data(), capacity, &first);
            for (int32_t sense : {0, count / 2, count - 1, count, count + 1}) {
                uint8_t text[kEntryTextBuffer];
                const ChosenSense chosen = ChooseSenseOfRun(run, capacity, sense, text);
                ASSERT_EQ(chosen.count, count) << length << " " << capacity;
                const bool listed = sense >= 0 && sense < count;
                ASSERT_EQ(chosen.entry, listed ? ListedSenseEntryOfRun(run, sense) : -1)
                    << length << " " << capacity << " " << sense;
            }
        }
    }
    UnloadLexicon();
}

} // namespace
