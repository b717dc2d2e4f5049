// A client of hspell, Hebrew's spell checker and morphological analyser, run as a separate
// process through its ispell-compatible pipe (`hspell -a -l`, ISO 8859-8 on the pipe). It tells
// whether hspell knows a word and gives every analysis hspell reports: prefix, lemma, part of
// speech and features. Start it once and ask it many words; it never waits past its timeouts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace thes::hebrew {

// The part of speech of an analysis, as hspell marks it: ע noun (with פרטי: a proper noun),
// פ verb, ת adjective, x anything else hspell does not classify (particles, pronouns, adverbs).
enum class PartOfSpeech : uint8_t { Noun, ProperNoun, Verb, Adjective, Other, Unknown };

// "noun", "proper noun", "verb", "adjective", "other", "unknown".
std::string_view PartOfSpeechName(PartOfSpeech partOfSpeech);

// One analysis of a word. All texts are UTF-8.
struct HspellAnalysis {
    std::string prefix; // the prefix letters hspell split off ("וב" of ובבית); empty: none
    std::string base;   // the word after the prefix, as written ("בית")
    std::string lemma;  // the dictionary form; the base itself where hspell names none
    PartOfSpeech partOfSpeech = PartOfSpeech::Unknown;
    std::string mark;                  // hspell's own mark of the part of speech: ע פ ת x
    std::vector<std::string> features; // the rest, in hspell's order: ז, רבים, סמיכות, ...
};

enum class HspellVerdict : uint8_t {
    Known,      // hspell accepts the word; analyses hold what it says of it
    Misspelled, // hspell rejects the word; suggestions hold its near misses
    NotHebrew,  // hspell found no Hebrew word in it and gave no answer
    Refused,    // not sent: a character hspell's code page lacks, or too long (see reason)
};

struct HspellAnswer {
    HspellVerdict verdict = HspellVerdict::NotHebrew;
    std::vector<HspellAnalysis> analyses;
    std::vector<std::string> suggestions;
    std::string reason; // why a word was refused
};

struct HspellOptions {
    std::string program = "hspell"; // a name looked up in PATH, or a path
    int startTimeoutMs = 10000;     // for hspell to start and greet
    int answerTimeoutMs = 5000;     // for each stretch of waiting on an answer
};

// The program to run: the environment variable THES_HSPELL when it is set, else "hspell". An
// empty THES_HSPELL turns hspell off (StartHspell then fails with a message saying so).
std::string HspellProgramFromEnvironment();

// A running hspell. Not copyable; stopping (or destroying) it ends the process.
struct HspellProcess {
    HspellProcess() = default;
    ~HspellProcess();
    HspellProcess(const HspellProcess&) = delete;
    HspellProcess& operator=(const HspellProcess&) = delete;

    int pid = -1;
    int channel = -1; // hspell's standard input and output
    int errors = -1;  // hspell's standard error
    int answerTimeoutMs = 5000;
    std::string pending; // bytes read past the last whole answer
    std::string failure; // why hspell is not running; empty while it runs
};

// Starts hspell and waits for its greeting. False when it cannot be run, fails or does not
// greet in time; process.failure then says why (hspell's own message where it gave one).
bool StartHspell(HspellProcess& process, const HspellOptions& options = {});

bool HspellRunning(const HspellProcess& process);

// Analyses the words (UTF-8, one word each), answers[k] for words[k], streaming them through
// the pipe together. Points (niqqud) are dropped first; a word with another character outside
// ISO 8859-8's Hebrew letters and ' " (geresh, gershayim), or longer than kHspellMaxLetters, is
// Refused without being sent. False when hspell fails or times out midway: process.failure says
// why, the process is stopped, and answers is left empty.
bool AnalyseWords(HspellProcess& process, const std::vector<std::string>& words,
                  std::vector<HspellAnswer>& answers);
bool AnalyseWord(HspellProcess& process, std::string_view word, HspellAnswer& answer);

// Ends hspell (closing its input, then killing it if it does not exit at once).
void StopHspell(HspellProcess& process);

constexpr size_t kHspellMaxLetters = 100;

// The ISO 8859-8 bytes hspell reads for a word, or false with a reason. Exposed for tests.
bool HspellEncode(std::string_view utf8, std::string& bytes, std::string& reason);
// ISO 8859-8 bytes as UTF-8; a byte the code page leaves unassigned becomes U+FFFD.
std::string HspellDecode(std::string_view bytes);

// Parses hspell's answer to one line (the lines before the blank line that ends it). Exposed
// for tests.
HspellAnswer ParseHspellAnswer(const std::vector<std::string>& lines);

} // namespace thes::hebrew
