// The source parser and writer: what a source line becomes in the model, and that every text,
// whatever its bytes, survives being written out and read back.
#include <gtest/gtest.h>

#include "source.h"
#include "support.h"

namespace thes::tools::test {
namespace {

// Checks the source format in both directions. The parser tests feed text through Parse and
// compare headwords, senses, words and diagnostics with expected values. The writer test builds a
// model by hand, formats it, parses the result and compares the two models. Parse returns the
// lexicon even when errors were found, and the diagnostics reach the test through its own vector.
SourceLexicon Parse(const std::string& text, std::vector<Diagnostic>& diagnostics) {
    SourceLexicon lexicon;
    ParseSource(text, "test.lexsrc", lexicon, diagnostics);
    return lexicon;
}

TEST(SourceParser, LinesBecomeHeadwordsSensesAndWords) {
    std::vector<Diagnostic> diagnostics;
    // The input mixes a byte order mark, CRLF and LF endings, tabs, uneven indentation and
    // trailing blanks, so the exact comparisons below also show that none of these end up in a
    // text.
    const SourceLexicon lexicon = Parse("\xEF\xBB\xBF# a comment\r\n"
                                        "headword  צה\"ל \r\n"
                                        "\tsense noun   צבא הגנה לישראל\r\n"
                                        "    # a comment inside a sense\n"
                                        "      synonyms צבא [note: (ל-)] [style: בלשון הדיבור]\n"
                                        "      opposite אויב [style:ספרותית]\n"
                                        "      65 קשור\n"
                                        "  sense 42\n"
                                        "  sense hidden x [words: none]\n",
                                        diagnostics);
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty vector.
    ASSERT_TRUE(diagnostics.empty()) << FormatDiagnostic(lexicon, diagnostics.front());
    ASSERT_EQ(lexicon.headwords.size(), 1u);
    const SourceHeadword& headword = lexicon.headwords[0];
    EXPECT_EQ(headword.text.bytes, Cp("צה\"ל"));
    EXPECT_EQ(headword.at.line, 2u);
    ASSERT_EQ(headword.senses.size(), 3u);
    const SourceSense& sense = headword.senses[0];
    // A sense may be given by name or by number: noun gives 0, 42 is taken as it stands, and
    // hidden gives 130.
    EXPECT_EQ(sense.code, 0);
    EXPECT_TRUE(sense.hasWord);
    EXPECT_EQ(sense.word.bytes, Cp("צבא הגנה לישראל"));
    ASSERT_EQ(sense.words.size(), 3u);
    // Relations work the same way: synonyms gives 128, opposite gives 130, and a bare 65 stays 65.
    EXPECT_EQ(sense.words[0].relation, 128);
    EXPECT_EQ(sense.words[0].text.bytes, Cp("צבא"));
    EXPECT_TRUE(sense.words[0].hasNote);
    EXPECT_EQ(sense.words[0].note.bytes, Cp("(ל-)"));
    EXPECT_EQ(sense.words[0].style.bytes, Cp("בלשון הדיבור"));
    EXPECT_EQ(sense.words[1].relation, 130);
    EXPECT_FALSE(sense.words[1].hasNote);
    EXPECT_EQ(sense.words[1].style.bytes, Cp("ספרותית"));
    EXPECT_EQ(sense.words[2].relation, 65);
    EXPECT_EQ(headword.senses[1].code, 42);
    EXPECT_FALSE(headword.senses[1].hasWord);
    EXPECT_EQ(headword.senses[2].code, 130);
    // The mark sets this flag on a sense that has no word lines at all.
    EXPECT_TRUE(headword.senses[2].wordsWithheld);
}

TEST(SourceParser, GoesOnAfterAnErrorAndReportsEach) {
    std::vector<Diagnostic> diagnostics;
    Parse("headword a\n  sense nun a\n    synonyms b\n  bogus\n    synonyms caf\xC3\xA9\n",
          diagnostics);
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[0].at.line, 2u);
    EXPECT_EQ(diagnostics[1].at.line, 4u);
    EXPECT_EQ(diagnostics[2].at.line, 5u);
}

// Every byte but zero, alone, between letters and at either end, as headword, word, note and
// style: written by FormatSource and read back, it is the same byte.
TEST(SourceWriter, EveryTextSurvivesWritingAndReading) {
    SourceLexicon lexicon;
    lexicon.files.push_back("model");
    for (int value = 1; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        // For the space these are " ", "a b", " c" and "d ", so blanks that the parser would trim
        // from plain text must survive as well. The text "dc" arises twice, from 'c' and from 'd',
        // and both headwords have to come back.
        for (const std::string& text : {byte, "a" + byte + "b", byte + "c", "d" + byte}) {
            SourceHeadword headword;
            headword.text.bytes = text;
            SourceSense sense;
            sense.hasWord = true;
            sense.word.bytes = text;
            SourceWord word;
            word.text.bytes = text;
            word.hasNote = word.hasStyle = true;
            word.note.bytes = word.style.bytes = text;
            sense.words.push_back(word);
            headword.senses.push_back(sense);
            lexicon.headwords.push_back(headword);
        }
    }
    // An empty sense word must stay distinct from a missing one, so hasWord is set while the bytes
    // are left empty.
    SourceHeadword empty;
    empty.text.bytes = "";
    empty.senses.emplace_back();
    empty.senses[0].hasWord = true;
    lexicon.headwords.push_back(empty);

    std::vector<Diagnostic> diagnostics;
    const SourceLexicon again = Parse(FormatSource(lexicon, {"header"}), diagnostics);
    ASSERT_TRUE(diagnostics.empty()) << FormatDiagnostic(again, diagnostics.front());
    // The sizes are asserted, not just expected, because the code after them indexes the parsed
    // model by positions taken from the original.
    ASSERT_EQ(again.headwords.size(), lexicon.headwords.size());
    for (size_t h = 0; h < lexicon.headwords.size(); ++h) {
        const SourceHeadword& a = lexicon.headwords[h];
        const SourceHeadword& b = again.headwords[h];
        // Below 1020, h / 4 + 1 is the byte value and h % 4 the pattern: headword 137 is byte 35
        // in pattern 1, "a#b".
        ASSERT_EQ(b.text.bytes, a.text.bytes) << "headword " << h;
        ASSERT_EQ(b.senses.size(), 1u);
        EXPECT_TRUE(b.senses[0].hasWord);
        EXPECT_EQ(b.senses[0].word.bytes, a.senses[0].word.bytes);
        ASSERT_EQ(b.senses[0].words.size(), a.senses[0].words.size());
        // Only the empty headword added last has no words, and indexing its list would be out of
        // range.
        if (a.senses[0].words.empty()) continue;
        EXPECT_EQ(b.senses[0].words[0].text.bytes, a.senses[0].words[0].text.bytes);
        EXPECT_EQ(b.senses[0].words[0].note.bytes, a.senses[0].words[0].note.bytes);
        EXPECT_EQ(b.senses[0].words[0].style.bytes, a.senses[0].words[0].style.bytes);
    }
}

} // namespace
} // namespace thes::tools::test
