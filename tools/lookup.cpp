// thes lookup: drives the engine as a host does (version, session, open, lookups, display texts,
// close, end of session) and prints what it answers. Every status the engine returns becomes a
// message; a result buffer that is too small is retried with bigger ones. A word not found as it
// stands is read through the word-analysis layer, whose readings are looked up in turn, and the
// words offered for it carry its prefix. Words come in batches, so that hspell hears many at once.
#include "lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "hebrew/analysis.h"
#include "hebrew/hspell.h"
#include "labels.h"
#include "text.h"
#include "thesaurus.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace thes::tools {
namespace {

using Units = std::vector<ThesUnit>;

constexpr int32_t kFirstTextCapacity = 2048;
constexpr int32_t kFirstCodeCapacity = 128;
constexpr int32_t kLastTextCapacity = 1 << 22;
constexpr int32_t kMaxWordLength = 65535; // the longest length a host may state

struct StatusName {
    StatusCode status;
    std::string_view name;
};
constexpr StatusName kStatusNames[] = {
    {StatusOk, "ok"},
    {StatusOutOfMemory, "out of memory"},
    {StatusModuleError, "module error"},
    {StatusLexiconError, "lexicon error"},
    {StatusNotSupported, "not supported"},
    {StatusBufferTooSmall, "buffer too small"},
    {StatusNotFound, "not found"},
    {StatusNoSynonyms, "no synonyms"},
    {StatusInvalidSession, "invalid session"},
    {StatusInvalidLexicon, "invalid lexicon"},
    {StatusBadEntry, "bad entry"},
    {StatusBadLanguage, "bad language"},
};

std::string DescribeStatus(StatusCode status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(status));
    for (const StatusName& known : kStatusNames) {
        if (known.status == status)
            return std::string(number) + " (" + std::string(known.name) + ")";
    }
    return number;
}

Units ToUnits(const std::u16string& text) {
    Units units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

std::string FromUnits(const ThesUnit* text, size_t length) {
    std::u16string wide(text, text + length);
    return Utf16ToUtf8(wide);
}

// The display text of a code, copied at once: the engine reuses its buffer on the next call.
std::string Label(uint32_t code) {
    const ThesUnit* text = ThesaurusGetString(0, static_cast<int32_t>(code));
    size_t length = 0;
    while (text[length] != 0) ++length;
    return FromUnits(text, length);
}

struct Item {
    std::string text;
    uint32_t code = 0;
};

struct Answer {
    StatusCode status = StatusOk;
    bool refusedWord = false; // the engine refused the word before it looked it up
    std::vector<Item> items;
};

// One ThesaurusCheck call, repeated with bigger buffers while they are too small.
Answer Ask(SessionHandle session, int32_t mode, const Units& word, int32_t senseIndex) {
    static const int anyReadable = 0;
    const void* const pointers[1] = {&anyReadable};
    QueryRecord query{};
    query.word = word.data();
    query.pointerList = pointers;
    query.wordLength = static_cast<int32_t>(std::min<size_t>(word.size() - 1, kMaxWordLength));
    query.pointerCount = 1;
    query.senseIndex = senseIndex;
    int32_t textCapacity = kFirstTextCapacity;
    int32_t codeCapacity = kFirstCodeCapacity;
    while (true) {
        Units text(static_cast<size_t>(textCapacity));
        std::vector<uint32_t> codes(static_cast<size_t>(codeCapacity));
        ResultRecord result{};
        result.textBuffer = text.data();
        result.codeArray = codes.data();
        result.textCapacity = textCapacity;
        result.codeCapacity = codeCapacity;
        // The engine leaves the counts alone when it refuses the query before the lookup.
        result.codeCount = -1;
        result.textUsed = -1;
        Answer answer;
        answer.status = ThesaurusCheck(session, mode, &query, &result);
        if (answer.status == StatusBufferTooSmall && result.codeCount < 0) {
            answer.refusedWord = true;
            return answer;
        }
        if (answer.status == StatusBufferTooSmall && textCapacity < kLastTextCapacity) {
            textCapacity *= 2;
            codeCapacity *= 2;
            continue;
        }
        if (answer.status == StatusOk) {
            size_t at = 0;
            for (int32_t k = 0; k < result.codeCount; ++k) {
                size_t length = 0;
                while (at + length < text.size() && text[at + length] != 0) ++length;
                answer.items.push_back({FromUnits(text.data() + at, length), codes[size_t(k)]});
                at += length + 1;
            }
        }
        return answer;
    }
}

// Why the engine gave no answer for a word, as a message; empty for an answer.
std::string Failure(const Answer& answer, const std::string& word, const std::u16string& wide) {
    switch (answer.status) {
    case StatusOk:
        return {};
    case StatusBadEntry:
        return "nothing is left of '" + word + "' once its points and marks are dropped";
    case StatusOutOfMemory:
        return "the engine ran out of memory looking up '" + word + "'";
    case StatusBufferTooSmall:
        if (answer.refusedWord) {
            if (wide.empty()) return "empty word";
            return "'" + word + "' is made only of digits, which lookups drop";
        }
        return "the answer for '" + word + "' does not fit in " +
               std::to_string(kLastTextCapacity) + " characters";
    default:
        return "the engine answered '" + word + "' with status " + DescribeStatus(answer.status);
    }
}

struct WordResult {
    enum Kind { Found, NotFound, Error } kind = Found;
    std::string message;
    struct Sense {
        Item sense;
        bool noSynonyms = false;
        std::vector<Item> words;
    };
    std::vector<Sense> senses;
};

WordResult LookUp(SessionHandle session, const std::string& word) {
    WordResult result;
    std::u16string wide;
    if (!Utf8ToUtf16(word, wide)) {
        result.kind = WordResult::Error;
        result.message = "'" + word + "' is not valid UTF-8";
        return result;
    }
    const Units units = ToUnits(wide);
    const Answer senses = Ask(session, LookupSenses, units, 0);
    if (senses.status == StatusNotFound) {
        result.kind = WordResult::NotFound;
        result.message = "not found: " + word;
        return result;
    }
    if (senses.status != StatusOk) {
        result.kind = WordResult::Error;
        result.message = Failure(senses, word, wide);
        return result;
    }
    for (size_t k = 0; k < senses.items.size(); ++k) {
        WordResult::Sense sense;
        sense.sense = senses.items[k];
        const Answer words = Ask(session, LookupSynonyms, units, static_cast<int32_t>(k));
        if (words.status == StatusNoSynonyms) {
            sense.noSynonyms = true;
        } else if (words.status != StatusOk) {
            result.kind = WordResult::Error;
            result.message = Failure(words, word, wide) + " (sense " + std::to_string(k + 1) + ")";
            return result;
        } else {
            sense.words = words.items;
        }
        result.senses.push_back(std::move(sense));
    }
    return result;
}

// A reading of a word not found as it stands, found in the lexicon.
struct Reading {
    hebrew::WordAnalysis analysis;
    WordResult result;
    std::string verbPrefix; // what of the prefix the words of a verb sense take
};

// The prefixes the senses of a reading take. A finite verb (the lexicon names verbs in the
// past tense) takes the conjunction and ש כש מש לכש but neither a preposition nor the article:
// a reading whose prefix holds one keeps its verb senses out where it has others (בספרים: not
// במנה), and otherwise offers them with the part of the prefix a verb can take (ההולך: צעד).
struct SensePrefixes {
    std::string other;
    std::string verb;
    const std::string& Of(const Item& sense) const {
        return sense.code == kVerbClass ? verb : other;
    }
};

void FitSensesToPrefix(Reading& reading) {
    reading.verbPrefix = hebrew::VerbalPrefix(reading.analysis.prefix);
    if (reading.verbPrefix == reading.analysis.prefix) return;
    std::vector<WordResult::Sense>& senses = reading.result.senses;
    const bool anyOther = std::any_of(senses.begin(), senses.end(), [](const auto& sense) {
        return sense.sense.code != kVerbClass;
    });
    if (!anyOther) return;
    std::erase_if(senses, [](const auto& sense) { return sense.sense.code == kVerbClass; });
}

// The answer for one word: exact, or the readings found.
struct Outcome {
    WordResult exact;
    std::vector<Reading> readings;
};

constexpr size_t kMaxReadings = 3;

// The text of an offered word with the prefix of the word looked up put back on it.
std::string Offered(const std::string& prefix, const std::string& text) {
    return text.empty() ? text : hebrew::AttachPrefix(prefix, text);
}

std::string Labelled(const std::string& text, const Item& item) {
    std::string label = Label(item.code);
    return label.empty() ? text : text + " (" + label + ")";
}

// "ובבית → בית (וב־)", "שמחים → שמח (hspell lemma)".
std::string ReadingHeading(const std::string& word, const hebrew::WordAnalysis& analysis) {
    std::string notes;
    if (!analysis.prefix.empty()) notes = analysis.prefix + "־";
    if (analysis.inflected) notes += std::string(notes.empty() ? "" : ", ") + "hspell lemma";
    std::string heading = word + " → " + analysis.base;
    return notes.empty() ? heading : heading + " (" + notes + ")";
}

void PrintSenses(std::FILE* out, const WordResult& result, const SensePrefixes& prefixes) {
    for (size_t k = 0; k < result.senses.size(); ++k) {
        const WordResult::Sense& sense = result.senses[k];
        const std::string& prefix = prefixes.Of(sense.sense);
        std::fprintf(out, "  %zu. %s\n", k + 1,
                     Labelled(Offered(prefix, sense.sense.text), sense.sense).c_str());
        bool any = false;
        for (const Item& item : sense.words) {
            // An empty item is the placeholder of a sense without words, or a single word that
            // only repeats the sense.
            if (item.text.empty()) continue;
            std::fprintf(out, "     %s\n", Labelled(Offered(prefix, item.text), item).c_str());
            any = true;
        }
        if (!any) std::fprintf(out, "     (no words)\n");
    }
}

void PrintText(std::FILE* out, const std::string& word, const Outcome& outcome) {
    if (outcome.exact.kind == WordResult::Found) {
        std::fprintf(out, "%s\n", word.c_str());
        PrintSenses(out, outcome.exact, {});
    }
    for (const Reading& reading : outcome.readings) {
        std::fprintf(out, "%s\n", ReadingHeading(word, reading.analysis).c_str());
        PrintSenses(out, reading.result, {reading.analysis.prefix, reading.verbPrefix});
    }
}

// An item as JSON; with a prefix, its text carries it and base holds the text without it.
nlohmann::json ItemJson(const Item& item, const std::string& prefix = "") {
    nlohmann::json json{
        {"text", Offered(prefix, item.text)}, {"code", item.code}, {"label", Label(item.code)}};
    if (!prefix.empty() && !item.text.empty()) json["base"] = item.text;
    return json;
}

nlohmann::json SensesJson(const WordResult& result, const SensePrefixes& prefixes) {
    nlohmann::json senses = nlohmann::json::array();
    for (const WordResult::Sense& sense : result.senses) {
        const std::string& prefix = prefixes.Of(sense.sense);
        nlohmann::json entry = ItemJson(sense.sense, prefix);
        nlohmann::json words = nlohmann::json::array();
        for (const Item& item : sense.words) {
            words.push_back(ItemJson(item, prefix));
        }
        entry["words"] = std::move(words);
        entry["wordsStatus"] = sense.noSynonyms ? "no synonyms" : "ok";
        senses.push_back(std::move(entry));
    }
    return senses;
}

nlohmann::json ResultJson(const std::string& word, const Outcome& outcome) {
    nlohmann::json json{{"word", word}};
    const WordResult& exact = outcome.exact;
    if (exact.kind == WordResult::Error) {
        json["status"] = "error";
        json["message"] = exact.message;
        return json;
    }
    if (exact.kind == WordResult::NotFound && outcome.readings.empty()) {
        json["status"] = "not found";
        return json;
    }
    json["status"] = "found";
    if (exact.kind == WordResult::Found) {
        json["source"] = "exact";
        json["senses"] = SensesJson(exact, {});
        return json;
    }
    nlohmann::json answers = nlohmann::json::array();
    for (const Reading& reading : outcome.readings) {
        const hebrew::WordAnalysis& analysis = reading.analysis;
        nlohmann::json partsOfSpeech = nlohmann::json::array();
        for (hebrew::PartOfSpeech part : analysis.partsOfSpeech) {
            partsOfSpeech.push_back(hebrew::PartOfSpeechName(part));
        }
        answers.push_back(
            {{"base", analysis.base},
             {"prefix", analysis.prefix},
             {"particles", hebrew::PrefixParticles(analysis.prefix, analysis.articleMayBeHidden)},
             {"source", hebrew::SourceName(analysis.sources)},
             {"inflected", analysis.inflected},
             {"partsOfSpeech", std::move(partsOfSpeech)},
             {"senses", SensesJson(reading.result, {analysis.prefix, reading.verbPrefix})}});
    }
    json["answers"] = std::move(answers);
    return json;
}

// hspell for a whole run: started when a word first needs it; when it cannot start or fails,
// analysis goes on by prefixes alone, said once.
struct Lemmas {
    hebrew::HspellProcess process;
    bool tried = false;
    bool told = false;
};

void TellOnce(Lemmas& lemmas, std::FILE* err, const char* what) {
    if (lemmas.told) return;
    lemmas.told = true;
    std::fprintf(err,
                 "thes lookup: %s (%s); words not found as they stand are analysed by their "
                 "prefixes alone\n",
                 what, lemmas.process.failure.c_str());
}

// hspell's answers for the words (empty answers where it is not to be had).
std::vector<hebrew::HspellAnswer> AskHspell(Lemmas& lemmas, const std::vector<std::string>& words,
                                            std::FILE* err) {
    std::vector<hebrew::HspellAnswer> answers(words.size());
    bool anyHebrew = false;
    for (const std::string& word : words) {
        std::string bytes;
        std::string reason;
        anyHebrew |= hebrew::HspellEncode(word, bytes, reason);
    }
    if (!anyHebrew) return answers;
    if (!lemmas.tried) {
        lemmas.tried = true;
        hebrew::HspellOptions options;
        options.program = hebrew::HspellProgramFromEnvironment();
        if (!hebrew::StartHspell(lemmas.process, options)) {
            TellOnce(lemmas, err, "hspell is not available");
        }
    }
    if (!hebrew::HspellRunning(lemmas.process)) return answers;
    std::vector<hebrew::HspellAnswer> said;
    if (!hebrew::AnalyseWords(lemmas.process, words, said)) {
        TellOnce(lemmas, err, "hspell failed");
        return answers;
    }
    return said;
}

// Looks a batch of words up: each as it stands, then, unless exact, the readings of those not
// found, hspell asked about all of them at once.
std::vector<Outcome> LookUpBatch(SessionHandle session, const std::vector<std::string>& words,
                                 bool exact, Lemmas& lemmas, std::FILE* err) {
    std::vector<Outcome> outcomes(words.size());
    std::vector<size_t> missing;
    for (size_t k = 0; k < words.size(); ++k) {
        outcomes[k].exact = LookUp(session, words[k]);
        if (outcomes[k].exact.kind == WordResult::NotFound && !exact) missing.push_back(k);
    }
    if (missing.empty()) return outcomes;
    std::vector<std::string> asked;
    for (size_t k : missing) asked.push_back(words[k]);
    const std::vector<hebrew::HspellAnswer> said = AskHspell(lemmas, asked, err);
    for (size_t m = 0; m < missing.size(); ++m) {
        Outcome& outcome = outcomes[missing[m]];
        for (hebrew::WordAnalysis& analysis : hebrew::AnalyseWord(asked[m], &said[m])) {
            if (outcome.readings.size() == kMaxReadings) break;
            WordResult result = LookUp(session, analysis.base);
            // A reading the engine cannot find, or refuses, is not an answer.
            if (result.kind != WordResult::Found) continue;
            Reading reading{std::move(analysis), std::move(result), {}};
            FitSensesToPrefix(reading);
            outcome.readings.push_back(std::move(reading));
        }
    }
    return outcomes;
}

// Reads what standard input holds (waiting only when it holds nothing) and splits it into
// words, one a line, trimmed; a line not yet ended stays in pending. False at the end of input.
bool ReadWords(std::string& pending, std::vector<std::string>& words) {
    char buffer[65536];
#ifdef _WIN32
    int got = _read(0, buffer, sizeof buffer);
#else
    ssize_t got = read(0, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR) got = read(0, buffer, sizeof buffer);
#endif
    const bool more = got > 0;
    if (more) pending.append(buffer, size_t(got));
    if (!more && !pending.empty() && pending.back() != '\n') pending += '\n';
    size_t from = 0;
    for (size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string_view word = std::string_view(pending).substr(from, end - from);
        while (!word.empty() &&
               (word.back() == '\r' || word.back() == ' ' || word.back() == '\t')) {
            word.remove_suffix(1);
        }
        while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) {
            word.remove_prefix(1);
        }
        if (!word.empty()) words.emplace_back(word);
    }
    pending.erase(0, from);
    return more;
}

// Says as well as it can why the engine would not open the lexicon.
std::string OpenFailure(StatusCode status, const std::string& path) {
    if (status == StatusLexiconError) {
        return "the engine cannot open a lexicon by the path '" + path +
               "': it refuses paths holding * ? < > ! \" or a control character, and "
               "characters code page 1255 cannot represent";
    }
    if (status == StatusModuleError) {
        return "cannot load '" + path + "': not a lexicon file the engine can read";
    }
    return "the engine would not open '" + path + "': status " + DescribeStatus(status);
}

} // namespace

int RunLookup(const LookupOptions& options, std::FILE* out, std::FILE* err) {
    std::error_code failure;
    if (!std::filesystem::exists(PathFromUtf8(options.lexicon), failure)) {
        std::fprintf(err, "thes lookup: no lexicon at '%s'\n", options.lexicon.c_str());
        return 2;
    }
    VersionInfo version{};
    StatusCode status = ThesaurusVersion(&version);
    if (status != StatusOk || (version.interfaceVersion >> 24) != 3) {
        std::fprintf(err,
                     "thes lookup: the engine reports interface version 0x%08X (status %s); "
                     "this tool speaks version 3\n",
                     static_cast<unsigned>(version.interfaceVersion),
                     DescribeStatus(status).c_str());
        return 2;
    }
    SessionHandle session = nullptr;
    InitInfo init{version.interfaceVersion};
    status = ThesaurusInit(&session, &init);
    if (status != StatusOk) {
        std::fprintf(err, "thes lookup: the engine would not start a session: status %s\n",
                     DescribeStatus(status).c_str());
        return 2;
    }
    std::u16string widePath;
    Utf8ToUtf16(options.lexicon, widePath);
    const Units path = ToUnits(widePath);
    LexiconRequest request{};
    request.path = path.data();
    request.kind = 4;
    request.language = 1037;
    LexiconInfo info{};
    status = ThesaurusOpenLex(session, &request, &info);
    if (status != StatusOk) {
        std::fprintf(err, "thes lookup: %s\n", OpenFailure(status, options.lexicon).c_str());
        ThesaurusTerminate(session, 0);
        return 2;
    }

    bool anyNotFound = false;
    bool anyError = false;
    nlohmann::json all = nlohmann::json::array();
    Lemmas lemmas;
    auto handle = [&](const std::vector<std::string>& words) {
        const std::vector<Outcome> outcomes =
            LookUpBatch(session, words, options.exact, lemmas, err);
        for (size_t k = 0; k < words.size(); ++k) {
            const Outcome& outcome = outcomes[k];
            const WordResult& result = outcome.exact;
            const bool notFound = result.kind == WordResult::NotFound && outcome.readings.empty();
            if (notFound) anyNotFound = true;
            if (result.kind == WordResult::Error) {
                anyError = true;
                std::fprintf(err, "thes lookup: %s\n", result.message.c_str());
            }
            if (options.json) {
                all.push_back(ResultJson(words[k], outcome));
                continue;
            }
            PrintText(out, words[k], outcome);
            // The whole message, NUL bytes of the word and all.
            if (notFound) {
                std::fwrite(result.message.data(), 1, result.message.size(), out);
                std::fputc('\n', out);
            }
        }
        std::fflush(out);
    };
    if (!options.words.empty()) {
        handle(options.words);
    } else {
        std::string pending;
        bool more = true;
        while (more) {
            std::vector<std::string> words;
            more = ReadWords(pending, words);
            if (!words.empty()) handle(words);
        }
    }
    if (options.json)
        std::fprintf(out, "%s\n",
                     all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());

    status = ThesaurusCloseLex(session, info.lexicon, 0);
    if (status != StatusOk) {
        std::fprintf(err, "thes lookup: closing the lexicon: status %s\n",
                     DescribeStatus(status).c_str());
        anyError = true;
    }
    status = ThesaurusTerminate(session, 0);
    if (status != StatusOk) {
        std::fprintf(err, "thes lookup: ending the session: status %s\n",
                     DescribeStatus(status).c_str());
        anyError = true;
    }
    if (anyError) return 2;
    return anyNotFound ? 1 : 0;
}

} // namespace thes::tools
