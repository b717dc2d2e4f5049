// Display texts of the label codes: every code from -1 to 256, the shared buffer and the two
// constant English texts.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "support/fixtures.h"

using namespace thes::test;

namespace {

WString Text(const ThesUnit* units) {
    return WString(units);
}

TEST(Labels, EveryCode) {
    const std::map<int32_t, WString> texts = {
        {0, W(u"ש\"ע")},           {1, W(u"ת'")},         {2, W(u"פ'")},
        {4, W(u"תה\"פ")},          {5, W(u"כינוי")},      {6, W(u"מילית")},
        {7, W(u"מ\"י")},           {8, W(u"מילת קריאה")}, {9, W(u"צ'")},
        {65, W(u"Related Words")}, {128, W(u"נרדפות")},   {129, W(u"Hyponym")},
        {130, W(u"היפך")},         {132, W(u"סלנג")},     {133, W(u"דיבורי")},
        {134, W(u"מליצי")},        {135, W(u"המונית")},   {136, W(u"נרדפת")},
        {137, W(u"נרדפת")},
    };
    for (int32_t code = -1; code <= 256; ++code) {
        auto found = texts.find(code);
        WString expected = found == texts.end() ? WString() : found->second;
        EXPECT_EQ(Text(ThesaurusGetString(0, code)), expected) << code;
    }
    EXPECT_EQ(Text(ThesaurusGetString(0, INT32_MIN)), WString());
    EXPECT_EQ(Text(ThesaurusGetString(0, 0x100 + 0)), WString()); // the whole value counts
}

TEST(Labels, SharedBufferAndConstants) {
    const ThesUnit* noun = ThesaurusGetString(0, 0);
    EXPECT_EQ(Text(noun), W(u"ש\"ע"));
    const ThesUnit* verb = ThesaurusGetString(12345, 2); // the first argument is not read
    EXPECT_EQ(noun, verb);
    EXPECT_EQ(Text(noun), W(u"פ'"));
    // Codes without text and the English constants leave the buffer as it was.
    const ThesUnit* empty = ThesaurusGetString(0, 3);
    EXPECT_EQ(empty, ThesaurusGetString(0, 131));
    const ThesUnit* related = ThesaurusGetString(0, 65);
    EXPECT_EQ(related, ThesaurusGetString(0, 65));
    EXPECT_NE(related, noun);
    EXPECT_EQ(Text(noun), W(u"פ'"));
}

TEST(Labels, EachThreadHasItsOwnBuffer) {
    const ThesUnit* mine = ThesaurusGetString(0, 0);
    std::thread other([] { EXPECT_EQ(WString(ThesaurusGetString(0, 8)), W(u"מילת קריאה")); });
    other.join();
    EXPECT_EQ(Text(mine), W(u"ש\"ע"));
}

} // namespace
