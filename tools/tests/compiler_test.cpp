// The compiler: every refusal with its place and reason, and the layout it gives a lexicon (entry
// 0, key order, entries for listed words, note and style numbering, determinism).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "compiler.h"
#include "support.h"
#include "text.h"

namespace thes::tools::test {
namespace {

// Takes a string and not a char, so that a Hebrew letter, two bytes in UTF-8, can be repeated
// whole. Twenty-four of them are 48 bytes of source but 24 bytes in code page 1255, where the
// limits are measured.
std::string Repeat(const std::string& text, size_t count) {
    std::string out;
    for (size_t k = 0; k < count; ++k) out += text;
    return out;
}

// One source that must not compile, with the place and the reason that at least one of its
// messages has to give.
struct Refusal {
    const char* what;
    std::string source;
    // Both numbers start at 1, and columns count characters, not bytes: the point after the first
    // letter of a Hebrew headword is at 1:11, though the letter before it, in column 10, takes two
    // bytes.
    std::string where; // "line:column"
    // A part of the message, looked for anywhere in it.
    std::string reason;
};

std::vector<Refusal> Refusals() {
    const std::string head = "headword word\n  sense noun word\n";
    std::string manyWords = head;
    for (size_t k = 0; k < 101; ++k) manyWords += "    synonyms " + Letters(k) + "\n";
    std::string manyNotes = head;
    for (size_t k = 0; k < 256; ++k) manyNotes += "    synonyms x [note: " + Letters(k) + "]\n";
    std::string manyStyles = head;
    // As with the notes, but the longer attribute name moves the text on to column 24.
    for (size_t k = 0; k < 256; ++k) manyStyles += "    synonyms x [style: " + Letters(k) + "]\n";
    std::string fullSenseList = "headword word\n";
    for (size_t k = 0; k < 197; ++k) fullSenseList += "  sense noun " + Repeat("x", 24) + "\n";
    // A doubled backslash reaches the compiler as a single one, which makes those cases escapes of
    // the source format and not of C++. A C++ hexadecimal escape takes in every hexadecimal digit
    // after it, so a letter that follows one directly must not be a to f; hence the z after the
    // control character.
    return {
        {"a character code page 1255 lacks", head + "    synonyms caf\xC3\xA9\n", "3:17",
         "'\xC3\xA9' (U+00E9) has no code page 1255 byte"},
        {"an emoji", head + "    synonyms \xF0\x9F\x98\x80\n", "3:14",
         "(U+1F600) has no code page"},
        {"malformed UTF-8", head + "    synonyms a\xFF\n", "3:15", "invalid UTF-8"},
        {"a control character", head + "    synonyms a\x01z\n", "3:15", "control character U+0001"},
        {"a tab inside a word", head + "    synonyms a\tb\n", "3:15", "tab inside a text"},
        {"a headword of 25 bytes", "headword " + Repeat("a", 25) + "\n  sense noun a\n", "1:10",
         "has 25 bytes in code page 1255; a headword holds at most 24"},
        {"a Hebrew headword of 25 letters",
         "headword " + Repeat("\xD7\x90", 25) + "\n  sense noun a\n", "1:10",
         "a headword holds at most 24"},
        {"a sense word of 25 bytes", "headword a\n  sense noun " + Repeat("b", 25) + "\n", "2:14",
         "a word holds at most 24"},
        {"a word of 25 bytes", head + "    synonyms " + Repeat("b", 25) + "\n", "3:14",
         "a word holds at most 24"},
        {"a note of 10 bytes", head + "    synonyms x [note: abcdefghij]\n", "3:23",
         "note 'abcdefghij' has 10 bytes in code page 1255; a note holds at most 9"},
        {"a style of 25 bytes", head + "    synonyms x [style: " + Repeat("s", 25) + "]\n", "3:24",
         "a style holds at most 24"},
        {"101 words in a sense", manyWords, "103:5",
         "sense has 101 words; the engine lists at most 100 words of a sense"},
        {"256 different notes", manyNotes, "258:23",
         "more than 255 different notes; a word's note index names at most 255"},
        {"256 different styles", manyStyles, "258:24",
         "more than 255 different styles; a word's style index names at most 255"},
        {"a sense list beyond the engine's 5120 bytes", fullSenseList, "198:3",
         "need 5123 bytes or more in the engine's sense list, which holds 5120"},
        {"a headword given twice",
         "headword a\n  sense noun a\nheadword b\n  sense noun b\n"
         "headword a\n  sense verb a\n",
         "5:1", "headword 'a' is given again (first at test.lexsrc:1:1)"},
        {"a headword without senses", "headword a\nheadword b\n  sense noun b\n", "1:1",
         "headword 'a' has no senses"},
        {"a listed headword without senses",
         "headword a\nheadword b\n  sense noun a\n    opposite a\n", "1:1",
         "headword 'a' has no senses"},
        {"a headword with a digit", "headword a1\n  sense noun a\n", "1:11",
         "a headword cannot hold '1' (U+0031): lookups drop digits, so it could never be found"},
        {"a headword with a point", "headword \xD7\xA9\xD7\x81\xD7\x9C\n  sense noun a\n", "1:11",
         "lookups drop points and cantillation marks"},
        {"a headword with a maqaf", "headword \xD7\x91\xD6\xBE\xD7\x91\n  sense noun a\n", "1:11",
         "lookups read a maqaf as a space"},
        {"a headword with a ligature", "headword \xD7\xB0\n  sense noun a\n", "1:10",
         "lookups split this ligature into its letters"},
        {"a sense before any headword", "  sense noun a\n", "1:3",
         "sense before the first headword"},
        {"a word before any sense", "headword a\n  synonyms b\n", "2:3",
         "word line before the headword's first sense"},
        {"an unknown line", "headword a\n  sense noun a\n    similar b\n", "3:5",
         "unknown line 'similar'"},
        {"an unknown word class", "headword a\n  sense thing a\n", "2:9",
         "unknown word class 'thing'"},
        {"a word class above 255", "headword a\n  sense 256 a\n", "2:9",
         "unknown word class '256'"},
        {"a sense without its class", "headword a\n  sense\n", "2:8",
         "sense without its word class"},
        {"a headword without its word", "headword   \n", "1:1", "headword without its word"},
        {"a word line without its word", head + "    opposite\n", "3:5",
         "word line without its word"},
        {"an unknown escape", head + "    synonyms a\\qb\n", "3:15", "unknown escape"},
        {"a short \\x escape", head + "    synonyms a\\x4\n", "3:15",
         "\\x must be followed by two hexadecimal digits"},
        {"a zero byte", head + "    synonyms a\\x00\n", "3:15", "a text cannot hold a zero byte"},
        {"an open bracket", head + "    synonyms a[b\n", "3:15", "'[' begins an attribute"},
        {"an unclosed attribute", head + "    synonyms a [note: b\n", "3:16",
         "'[' without its closing ']'"},
        {"text after an attribute", head + "    synonyms a [note: b] c\n", "3:26",
         "text after an attribute"},
        {"an unknown attribute", head + "    synonyms a [colour: red]\n", "3:16",
         "unknown attribute [colour:]"},
        {"an attribute given twice", head + "    synonyms a [note: b] [note: c]\n", "3:26",
         "[note:] given twice"},
        {"an empty note", head + "    synonyms a [note: ]\n", "3:16", "[note:] without a text"},
        {"an attribute on a headword", "headword a [note: b]\n  sense noun a\n", "1:12",
         "a headword line takes no attributes"},
        {"a note on a sense", "headword a\n  sense noun a [note: b]\n", "2:16",
         "a sense line takes only [words: none]"},
        {"words under [words: none]", "headword a\n  sense noun a [words: none]\n    synonyms b\n",
         "3:5", "a sense marked [words: none] cannot list words"},
    };
}

// Compiles each refusal by itself under the name test.lexsrc and looks for one message with both
// the right place and the right reason. Other messages may stand beside it, since a source can
// break several limits at once.
TEST(CompilerRefuses, EachLimitWithItsPlaceAndReason) {
    for (const Refusal& refusal : Refusals()) {
        SCOPED_TRACE(refusal.what);
        const Compiled compiled = CompileText(refusal.source);
        EXPECT_FALSE(compiled.ok);
        // The colon and space after the place keep a short column from matching a longer one, as
        // 3:1 would otherwise match 3:14.
        const std::string prefix = "test.lexsrc:" + refusal.where + ": ";
        const bool found = std::any_of(compiled.messages.begin(), compiled.messages.end(),
                                       [&](const std::string& message) {
                                           // The place must open the message, while the reason may
                                           // stand anywhere after it. Both are asked of the same
                                           // message, so a right reason at a wrong place does not
                                           // pass.
                                           return message.rfind(prefix, 0) == 0 &&
                                                  message.find(refusal.reason) != std::string::npos;
                                       });
        EXPECT_TRUE(found) << "expected " << prefix << "..." << refusal.reason << "\ngot:\n"
                           << ::testing::PrintToString(compiled.messages);
    }
}

// The counterpart of the refusals: each source here stays exactly at a limit that one more word,
// note, style, sense or byte would break. Together the two tests fix each of those limits from
// both sides.
TEST(CompilerAccepts, TheLargestOfEachLimit) {
    const std::string head = "headword word\n  sense noun word\n";
    std::string hundredWords = head;
    for (size_t k = 0; k < 100; ++k) hundredWords += "    synonyms " + Letters(k) + "\n";
    std::string notesAndStyles = "headword word\n";
    // Three senses of 85 words, because a single sense with 255 would be refused for its 100-word
    // limit before the notes and styles were put to the test.
    for (size_t k = 0; k < 255; ++k) {
        if (k % 85 == 0) notesAndStyles += "  sense noun word\n";
        notesAndStyles += "    synonyms x [note: " + Letters(k) + "] [style: " + Letters(k) + "]\n";
    }
    std::string senseList = "headword word\n";
    // At 26 bytes each, 196 senses take 5096 of the 5120 bytes; one more would pass the end.
    for (size_t k = 0; k < 196; ++k) senseList += "  sense noun " + Repeat("x", 24) + "\n";
    // One source with every kind of text at its greatest length: 24 bytes for the headword, the
    // sense word, the listed word and the style, and 9 for the note. The headword is Hebrew, so a
    // limit measured in UTF-8 bytes would refuse it.
    const std::string widths = "headword " + Repeat("\xD7\x90", 24) + "\n  sense noun " +
                               Repeat("b", 24) + "\n    synonyms " + Repeat("c", 24) +
                               " [note: " + Repeat("n", 9) + "] [style: " + Repeat("s", 24) + "]\n";
    for (const std::string& source : {hundredWords, notesAndStyles, senseList, widths}) {
        const Compiled compiled = CompileText(source);
        EXPECT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    }
    // 255 notes and styles: each table has one unused record after them.
    const LexiconFile file = FileOf(CompileText(notesAndStyles).bytes);
    // 255 used records and the unused one.
    EXPECT_EQ(file.totals.noteTotal, 256);
    EXPECT_EQ(file.totals.styleTotal, 256);
}

// Entries are numbered from 0 and a reference can name none above 65535. WithFillers puts zzzzz
// two entries after the count it is given, so 65533 lands on the last entry that can be named and
// 65534 on the first that cannot. Both a listed word and a sense word are references, and each is
// tried.
TEST(CompilerLimits, ListedWordsUpToEntry65535) {
    for (bool asSenseWord : {false, true}) {
        SCOPED_TRACE(asSenseWord ? "sense word" : "word");
        const Compiled fits = CompileModel(WithFillers(65533, asSenseWord));
        ASSERT_TRUE(fits.ok) << ::testing::PrintToString(fits.messages);
        const LexiconFile file = FileOf(fits.bytes);
        EXPECT_EQ(EntryText(file, 65535), "zzzzz");

        const Compiled beyond = CompileModel(WithFillers(65534, asSenseWord));
        EXPECT_FALSE(beyond.ok);
        // The single word out of reach gives a single message; the fillers before it must not add
        // their own.
        ASSERT_EQ(beyond.messages.size(), 1u);
        EXPECT_NE(beyond.messages[0].find("'zzzzz' is entry 65536 of this lexicon"),
                  std::string::npos)
            << beyond.messages[0];
        EXPECT_NE(beyond.messages[0].find("only name entries up to 65535"), std::string::npos);
    }
}

// Compiled with groups off, so alpha and gamma, which are no headwords, keep bare entries. With
// groups on, alpha would be given a sense made from zeta's. The headwords are written out of order
// to show that the compiler sorts them.
TEST(CompilerLayout, EntryZeroKeyOrderAndListedWords) {
    const Compiled compiled = CompileText("headword zeta\n  sense noun zeta\n    synonyms alpha\n"
                                          "    synonyms beta\n"
                                          "headword abcd\n  sense verb ab-cd\n"
                                          "headword beta\n  sense noun beta\n  sense verb gamma\n"
                                          "headword ab-cd\n  sense noun abcd\n",
                                          "test.lexsrc", {false});
    // Asserted first, because the layout checks below read records out of the compiled bytes.
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    // Two headwords that differ only in '-' are kept, with a warning.
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_NE(compiled.messages[0].find("warning: headword 'ab-cd' differs from 'abcd'"),
              std::string::npos);
    const LexiconFile file = FileOf(compiled.bytes);
    // Entry 0 names nothing; then key order, ties by text ('-' sorts before letters).
    const std::vector<std::string> texts = {"",     "ab-cd", "abcd",  "alpha",
                                            "beta", "beta",  "gamma", "zeta"};
    // Eight entries: entry 0, one for each of the five written senses (beta has two), and one each
    // for alpha and gamma. The total is asserted because the loop below uses it to index texts.
    ASSERT_EQ(file.totals.entryTotal, static_cast<int32_t>(texts.size()));
    for (int32_t i = 0; i < file.totals.entryTotal; ++i) EXPECT_EQ(EntryText(file, i), texts[i]);
    auto entry = [&](int32_t i) { return ReadEntryRecord(file.Entry(i)); };
    EXPECT_EQ(entry(0).code, 130);
    EXPECT_EQ(entry(0).senseWord, 0);
    // Sense words point at the first entry of their text; without groups, listed words that
    // are no headword get an entry that names no sense.
    EXPECT_EQ(entry(1).senseWord, 2); // ab-cd -> abcd
    EXPECT_EQ(entry(2).senseWord, 1); // abcd -> ab-cd
    // The first beta entry names itself, as the first entry with that text.
    EXPECT_EQ(entry(4).senseWord, 4);
    // The second beta entry has the sense word gamma, which is only listed and so has its own
    // entry at 6.
    EXPECT_EQ(entry(5).senseWord, 6);
    // alpha and gamma.
    for (int32_t listedOnly : {3, 6}) {
        EXPECT_EQ(entry(listedOnly).code, 130);
        EXPECT_EQ(entry(listedOnly).senseWord, 0);
        EXPECT_EQ(entry(listedOnly).linkCount, 0);
    }
    // The links of an entry lie side by side from firstLink, in the order the words were written:
    // alpha at entry 3, then beta, for which the first of its two entries, 4, is named.
    EXPECT_EQ(entry(7).linkCount, 2);
    EXPECT_EQ(ReadLinkRecord(file.Link(entry(7).firstLink)).target, 3);
    EXPECT_EQ(ReadLinkRecord(file.Link(entry(7).firstLink + 1)).target, 4);
}

// A link counts notes and styles from 1 while the tables count their records from 0, so note 1 is
// record 0. Numbers go by first use in file order, not source order, which is why headword b is
// written first here.
TEST(CompilerLayout, NotesAndStylesByFirstUseWithOneUnusedRecord) {
    const Compiled compiled =
        CompileText("headword b\n  sense noun b\n    synonyms x [note: n2]\n"
                    "    synonyms y [style: s1] [note: n1]\n"
                    "headword a\n  sense noun a\n    synonyms x [note: n1]\n");
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    const LexiconFile file = FileOf(compiled.bytes);
    // Headword a comes first in the file, so its note is note 1.
    ASSERT_EQ(file.totals.noteTotal, 3);
    EXPECT_EQ(RecordText(file.Note(0), kNoteSize), "n1");
    EXPECT_EQ(RecordText(file.Note(1), kNoteSize), "n2");
    // The unused record that closes the table has an empty text.
    EXPECT_EQ(RecordText(file.Note(2), kNoteSize), "");
    // One style in use, s1, and the unused record.
    ASSERT_EQ(file.totals.styleTotal, 2);
    EXPECT_EQ(RecordText(file.Style(0), kStyleSize), "s1");
    // Links follow the entries: link 0 is the x of headword a, links 1 and 2 are the x and y of
    // headword b. Note n1 is used by both headwords but stored once, so links 0 and 2 carry the
    // same number.
    EXPECT_EQ(ReadLinkRecord(file.Link(0)).note, 1);
    EXPECT_EQ(ReadLinkRecord(file.Link(1)).note, 2);
    EXPECT_EQ(ReadLinkRecord(file.Link(2)).note, 1);
    EXPECT_EQ(ReadLinkRecord(file.Link(2)).style, 1);
    // Without notes or styles there are no such tables.
    const LexiconFile plain = FileOf(CompileText("headword a\n  sense noun a\n").bytes);
    EXPECT_EQ(plain.totals.noteTotal, 0);
    EXPECT_EQ(plain.totals.styleTotal, 0);
}

// Notes and styles are numbered by first use and entries by key, so the bytes must depend on what
// the source says and not on the order in which its headwords stand.
TEST(CompilerLayout, SameBytesWhateverTheOrderOfHeadwords) {
    std::vector<std::string> blocks;
    // 7 and 60 share no factor, so k * 7 % 60 gives each of the 60 headwords exactly once, in
    // scattered order: k = 1 gives 7 and k = 9 gives 3. A repeated one would be refused as given
    // again. Sense words and synonyms refer across blocks, and the five notes and three styles
    // recur in many of them, so their first use moves as the blocks do.
    for (size_t k = 0; k < 60; ++k) {
        blocks.push_back("headword " + Letters(k * 7 % 60, 2) + "\n  sense noun " + Letters(k, 2) +
                         "\n    synonyms " + Letters(k + 3, 2) + " [note: n" + Letters(k % 5, 1) +
                         "]\n  sense verb x\n    opposite y [style: s" + Letters(k % 3, 1) + "]\n");
    }
    std::string joined;
    for (const std::string& block : blocks) joined += block;
    const Compiled first = CompileText(joined);
    ASSERT_TRUE(first.ok) << ::testing::PrintToString(first.messages);
    // A fixed seed, so a failure comes back with the same shuffles when the test is run again.
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        // Each block is a whole headword with its senses and ends with a newline, so the blocks
        // can stand in any order. Each round shuffles the result of the one before it.
        std::shuffle(blocks.begin(), blocks.end(), random);
        std::string shuffled;
        for (const std::string& block : blocks) shuffled += block;
        EXPECT_EQ(CompileText(shuffled).bytes, first.bytes);
    }
}

// Follows three unusual senses of one headword into entries 1 to 3 and then through a lookup: one
// that withholds its words, one with a class but no word, and one whose class is given as a
// number.
TEST(CompilerLayout, SenseWithheldAndSenseWithoutWord) {
    const Compiled compiled =
        CompileText("headword a\n  sense noun a [words: none]\n  sense verb\n  sense 17 b\n");
    ASSERT_TRUE(compiled.ok) << ::testing::PrintToString(compiled.messages);
    const LexiconFile file = FileOf(compiled.bytes);
    const EntryRecord withheld = ReadEntryRecord(file.Entry(1));
    // A marker stands where the number of links would, which keeps a withheld list apart from an
    // empty one.
    EXPECT_EQ(withheld.linkCount, kWithheldLinkCount);
    // A sense without a word points to entry 0, the entry that names nothing.
    EXPECT_EQ(ReadEntryRecord(file.Entry(2)).senseWord, 0);
    // The number in the source becomes the entry's code as it is.
    EXPECT_EQ(ReadEntryRecord(file.Entry(3)).code, 17);
    // Answers are kept by lookup key, each with the senses listed for it in entry order.
    const auto answers = AllAnswers(file);
    ASSERT_EQ(answers.count("a"), 1u);
    const auto& senses = answers.at("a");
    ASSERT_EQ(senses.size(), 2u); // the sense without a word is not listed
    // Because the sense without a word is left out, index 1 below is the third sense of the
    // source, the one with class 17.
    EXPECT_FALSE(senses[0].wordsListed);
    EXPECT_EQ(senses[1].sense.code, 17);
    ASSERT_EQ(senses[1].words.size(), 1u); // the placeholder
    EXPECT_EQ(senses[1].words[0].code, 137);
}

} // namespace
} // namespace thes::tools::test
