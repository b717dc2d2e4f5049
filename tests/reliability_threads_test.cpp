// Concurrent lookups: many threads call ThesaurusCheck and ThesaurusGetString
// at once on one open lexicon, and every answer must equal the one a serial
// call gives, with each thread's display text left as it asked for it. Built
// with ThreadSanitizer (preset tsan), the run must also be free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/fixtures.h"

using namespace thes;
using namespace thes::test;

namespace {

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 10000;

// Hebrew letters for the fixture's words: a name of n turns into letters of
// code page 1255.
std::string Word(int n, char first) {
    std::string word(1, first);
    do {
        word.push_back(static_cast<char>(0xE0 + n % 27));
        n /= 27;
    } while (n > 0);
    return word;
}

// Sixty headwords with one to three senses each, words with notes and styles,
// and senses without words.
std::vector<FixtureSense> Senses() {
    std::vector<FixtureSense> senses;
    for (int h = 0; h < 60; ++h) {
        const std::string headword = Word(h, '\xE0');
        for (int s = 0; s <= h % 3; ++s) {
            FixtureSense sense{
                headword, static_cast<uint8_t>((h + s) % 10), Word(h * 3 + s, '\xE1'), {}};
            for (int w = 0; w < (h + s) % 6; ++w) {
                sense.words.push_back({Word(h + w * 7, '\xE2'), static_cast<uint8_t>(128 + w % 3),
                                       static_cast<uint8_t>(w % 3), static_cast<uint8_t>(w % 4)});
            }
            senses.push_back(sense);
        }
    }
    return senses;
}

struct Query {
    int32_t mode;
    WString word;
    int32_t sense;
    int32_t textCapacity;
    int32_t codeCapacity;
};

bool Same(const Answer& a, const Answer& b) {
    return a.status == b.status && a.texts == b.texts && a.codes == b.codes &&
           a.textUsed == b.textUsed && a.codeCount == b.codeCount;
}

WString Decode(const std::string& bytes) {
    WString out;
    for (char byte : bytes) out.push_back(platform::DecodeCp1255(static_cast<uint8_t>(byte)));
    return out;
}

WString Text(const ThesUnit* text) {
    WString copy;
    for (; *text != 0; ++text) copy.push_back(*text);
    return copy;
}

TEST(ReliabilityThreads, ConcurrentLookupsGiveTheSerialAnswers) {
    ResetModule();
    TempDir dir;
    const std::string path = dir.file("threads.thes");
    WriteFixture(path,
                 BuildLexicon(Senses(), {"rare", "old", ""}, {"slang", "\xF0\xE3\xE9\xF8", ""}));

    // Every sense and every word list of every headword, words that are not found
    // or are made of digits, and answers that do not fit.
    std::vector<Query> queries;
    for (int h = 0; h < 60; ++h) {
        const WString word = Decode(Word(h, '\xE0'));
        queries.push_back({LookupSenses, word, 0, 4096, 64});
        for (int s = -1; s <= 3; ++s) queries.push_back({LookupSynonyms, word, s, 4096, 64});
        queries.push_back({LookupSenses, word, 0, 3 + h % 5, 64});
        queries.push_back({LookupSynonyms, word, 0, 4096, 1});
    }
    for (const char16_t* word : {u"zzz", u"12", u"\u05D0\u05D0\u05D0\u05D0", u"x"}) {
        queries.push_back({LookupSenses, W(word), 0, 4096, 64});
        queries.push_back({LookupSynonyms, W(word), 0, 4096, 64});
    }
    std::vector<int32_t> codes;
    for (int32_t code = -1; code < 140; ++code) codes.push_back(code);

    auto host = std::make_unique<HostSession>(path);
    ASSERT_EQ(host->openStatus, StatusOk);
    std::vector<Answer> expected;
    int found = 0;
    for (const Query& query : queries) {
        expected.push_back(Check(host->session, query.mode, query.word, query.sense,
                                 query.textCapacity, query.codeCapacity));
        found += expected.back().status == StatusOk;
    }
    ASSERT_GT(found, 150) << "the fixture lists too little to test anything";
    std::vector<WString> labels;
    for (int32_t code : codes) labels.push_back(Text(ThesaurusGetString(0, code)));

    // Each thread keeps its own tally; only the main thread reports.
    struct Tally {
        int lookups = 0;
        int wrongAnswers = 0;
        int wrongLabels = 0;
        int labelsChanged = 0;
    };
    std::vector<Tally> tallies(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<uint32_t>(1255 + t));
            Tally& tally = tallies[static_cast<size_t>(t)];
            start.arrive_and_wait();
            for (int call = 0; call < kCallsPerThread; ++call) {
                const size_t q = random() % queries.size();
                if (random() % 5 != 0) {
                    const Query& query = queries[q];
                    const Answer answer = Check(host->session, query.mode, query.word, query.sense,
                                                query.textCapacity, query.codeCapacity);
                    tally.lookups += 1;
                    tally.wrongAnswers += !Same(answer, expected[q]);
                    continue;
                }
                // A display text, a lookup, and the text is still the one this thread
                // asked for.
                const size_t c = random() % codes.size();
                const ThesUnit* label = ThesaurusGetString(0, codes[c]);
                tally.wrongLabels += Text(label) != labels[c];
                const Query& query = queries[q];
                tally.wrongAnswers +=
                    !Same(Check(host->session, query.mode, query.word, query.sense,
                                query.textCapacity, query.codeCapacity),
                          expected[q]);
                tally.lookups += 1;
                tally.labelsChanged += Text(label) != labels[c];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const Tally& tally = tallies[static_cast<size_t>(t)];
        EXPECT_GT(tally.lookups, kCallsPerThread / 2);
        EXPECT_EQ(tally.wrongAnswers, 0);
        EXPECT_EQ(tally.wrongLabels, 0);
        EXPECT_EQ(tally.labelsChanged, 0);
    }
    host.reset();
    ResetModule();
}

} // namespace
