// Tests of the remembered search: the run found last is reused only while the same tables stay
// loaded, so a lexicon loaded in their place, even into the same blocks, is searched anew.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "lookup/lookup.h"
#include "support/fixtures.h"

namespace thes {
namespace {

using test::Bytes;
using test::LoadedLexicon;

LexiconImage ImageOf(const std::vector<std::string>& texts) {
    LexiconImage image;
    for (const std::string& text : texts) {
        WriterEntry entry;
        entry.text = text;
        image.entries.push_back(entry);
    }
    return image;
}

bool SameRun(HeadwordRun run, int32_t first, int32_t end) {
    return run.first == first && run.end == end;
}

// Two lexicons of the same size, so that the second is likely loaded into the blocks the first
// one left: "bb" is entry 1 of the first and entries 0 and 1 of the second.
TEST(LastSearch, ForgottenWhenTheTablesAreUnloadedOrReplaced) {
    test::TempDir dir;
    const std::string first = dir.file("first.lex");
    const std::string second = dir.file("second.lex");
    test::WriteFixture(first, ImageOf({"aa", "bb", "cc"}));
    test::WriteFixture(second, ImageOf({"bb", "b-b", "zz"}));
    UnloadLexicon();

    ASSERT_TRUE(LoadLexicon(first.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 1, 2));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("b-b")), 1, 2)); // the same key
    UnloadLexicon();
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), -1, -1));

    ASSERT_TRUE(LoadLexicon(second.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 0, 2));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("cc")), -1, -1));
    UnloadLexicon();

    ASSERT_TRUE(LoadLexicon(first.c_str()));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("cc")), 2, 3));
    EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("bb")), 1, 2));
    UnloadLexicon();
}

// Keys that only a longer comparison tells apart, in turn, and a search on another thread in
// between: each answer is that of its own key.
TEST(LastSearch, EachKeyGetsItsOwnRun) {
    test::TempDir dir;
    const std::string path = dir.file("keys.lex");
    const std::string long24(24, 'k');
    test::WriteFixture(path, ImageOf({"ab", "abc", "abc", long24, long24}));
    UnloadLexicon();
    ASSERT_TRUE(LoadLexicon(path.c_str()));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("ab")), 0, 1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abc")), 1, 3));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abcd")), -1, -1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes("abc")), 1, 3));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24)), 3, 5));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24 + "k")), -1, -1));
        HeadwordRun other{};
        std::thread([&] { other = FindHeadwordRun(Bytes("ab")); }).join();
        EXPECT_TRUE(SameRun(other, 0, 1));
        EXPECT_TRUE(SameRun(FindHeadwordRun(Bytes(long24)), 3, 5));
    }
    UnloadLexicon();
}

} // namespace
} // namespace thes
