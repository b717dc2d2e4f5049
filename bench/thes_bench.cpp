// thes_bench: the engine measured against MyThes and against an ideal in-memory baseline, all in
// one run so that every figure is a ratio of the same moment: full lookups, opening the lexicon,
// the heap an open lexicon holds, and the cost of a lookup as the lexicon grows.
//
//   thes_bench --lexicon=<file> --mythes-idx=<file> --mythes-dat=<file> --queries=<file>
//              [--scale=<entries>:<lexicon>:<queries>]... [--shared-library=<file>]
//              [--open-lexicon=<file>] (open figures of a second lexicon, e.g. the bundled one)
//              [--analysis-words=<file>] [--iterations=<n>] [Google Benchmark flags]
//
// --iterations fixes the iterations of every lookup measurement (for runs under a profiler).
// --shared-library adds the full lookup through that build of libthesaurus.so, the library
// that hosts load, beside the engine linked into this program.
// --analysis-words adds the prefix analysis of thes lookup (src/hebrew, no hspell, no lookups)
// of those words (UTF-8, one a line), per word.
//
// The engine is driven as a host drives it, through its exported entry points; its internal
// tables are read only to build the baseline and to count its heap.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mythes.hxx>
#include <string>
#include <vector>

#include "bench_data.h"
#include "hebrew/analysis.h"
#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "thesaurus.h"

using namespace thes;
using namespace thes::bench;

namespace {

// What the program was asked to measure.
struct Scale {
    int32_t entries = 0;
    std::string lexicon;
    std::string queries;
};

struct Config {
    std::string lexicon;
    std::string mythesIdx;
    std::string mythesDat;
    std::string queries;
    std::vector<Scale> scales;
    std::string sharedLibrary; // empty: no figure through the shared library
    std::string analysisWords; // empty: no figure of prefix analysis
    std::string openLexicon;   // empty: open figures of the main lexicon alone
    int64_t iterations = 0;    // 0: as many as Google Benchmark finds necessary
};

Config config;

// --- The engine, driven as a host drives it -------------------------------------------------

constexpr int32_t kTextCapacity = 8192; // more than the longest answer the engine can give
constexpr int32_t kCodeCapacity = 512;

struct Host {
    SessionHandle session = nullptr;
    LexiconHandle* lexicon = nullptr;
    std::string openPath; // empty while no lexicon is open
};

Host host;

void StartSession() {
    InitInfo init{0x03000000};
    if (ThesaurusInit(&host.session, &init) != StatusOk) Fail("ThesaurusInit failed");
}

StatusCode OpenLexicon(const WString& path, LexiconHandle** lexicon) {
    LexiconRequest request{path.c_str(), 0, 4, 1037};
    LexiconInfo info{};
    const StatusCode status = ThesaurusOpenLex(host.session, &request, &info);
    *lexicon = info.lexicon;
    return status;
}

void CloseEngine() {
    if (host.openPath.empty()) return;
    if (ThesaurusCloseLex(host.session, host.lexicon, 0) != StatusOk) Fail("ThesaurusCloseLex");
    host.openPath.clear();
    host.lexicon = nullptr;
}

WString WidePath(const std::string& path) {
    WString wide;
    if (!Utf8ToWide(path, wide)) Fail("path is not UTF-8: " + path);
    return wide;
}

void OpenEngine(const std::string& path) {
    if (host.openPath == path) return;
    CloseEngine();
    if (OpenLexicon(WidePath(path), &host.lexicon) != StatusOk) Fail("cannot open " + path);
    host.openPath = path;
}

// The host's buffers for one answer.
struct AnswerBuffers {
    ThesUnit text[kTextCapacity];
    uint32_t codes[kCodeCapacity];
};

AnswerBuffers answerBuffers;

// A full lookup as the thes command makes it: the senses of the word, then the words of every
// sense, each call made as check(mode, query, result). Each answer is handed to sink(result) as
// the host would read it. Returns whether the word was found.
template <class Check, class Sink>
bool FullLookup(Check&& check, const WString& word, Sink&& sink) {
    const void* pointers[1] = {answerBuffers.text};
    QueryRecord query{word.c_str(), pointers, static_cast<int32_t>(word.size()), 1, 0};
    ResultRecord result{
        answerBuffers.text, answerBuffers.codes, 0, kTextCapacity, kCodeCapacity, 0, 0, 0};
    if (check(LookupSenses, &query, &result) != StatusOk) {
        sink(result);
        return false;
    }
    sink(result);
    const int32_t senses = result.codeCount;
    for (int32_t k = 0; k < senses; ++k) {
        query.senseIndex = k;
        ResultRecord words{
            answerBuffers.text, answerBuffers.codes, 0, kTextCapacity, kCodeCapacity, 0, 0, 0};
        check(LookupSynonyms, &query, &words);
        sink(words);
    }
    return true;
}

// The full lookup through the engine linked into this program.
template <class Sink> bool EngineLookup(const WString& word, Sink&& sink) {
    return FullLookup(
        [](int32_t mode, const QueryRecord* query, ResultRecord* result) {
            return ThesaurusCheck(host.session, mode, query, result);
        },
        word, sink);
}

// --- The shared library, as hosts load it ----------------------------------------------------
// The same entry points from a build of libthesaurus.so, loaded beside the linked engine: a
// module of its own, with its own session and its own copy of the lexicon.
struct SharedEngine {
    void* module = nullptr;
    decltype(&ThesaurusInit) init = nullptr;
    decltype(&ThesaurusTerminate) terminate = nullptr;
    decltype(&ThesaurusOpenLex) openLex = nullptr;
    decltype(&ThesaurusCloseLex) closeLex = nullptr;
    decltype(&ThesaurusCheck) check = nullptr;
    SessionHandle session = nullptr;
    LexiconHandle* lexicon = nullptr;
};

SharedEngine shared;

template <class Function> void Resolve(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(shared.module, name));
    if (function == nullptr) Fail(config.sharedLibrary + " has no " + name);
}

template <class Sink> bool SharedLookup(const WString& word, Sink&& sink) {
    return FullLookup(
        [](int32_t mode, const QueryRecord* query, ResultRecord* result) {
            return shared.check(shared.session, mode, query, result);
        },
        word, sink);
}

// The answer's bytes as a host receives them: the codes, then the text units, of every call.
void AppendAnswer(std::vector<uint8_t>& bytes, const ResultRecord& result) {
    const auto* codes = reinterpret_cast<const uint8_t*>(result.codeArray);
    const auto* text = reinterpret_cast<const uint8_t*>(result.textBuffer);
    bytes.insert(bytes.end(), codes, codes + sizeof(uint32_t) * std::max(result.codeCount, 0));
    bytes.insert(bytes.end(), text, text + sizeof(ThesUnit) * std::max(result.textUsed, 0));
}

// --- The ideal baseline ----------------------------------------------------------------------
// Every key unscrambled in advance into a flat array of zero-padded 24-byte slots, so that a
// probe is one memcmp, and every headword's whole answer ready as bytes: a lookup is the
// narrowing of the word, a binary search, and one copy.

using KeySlot = std::array<uint8_t, kEntryTextSize>;

struct Ideal {
    std::vector<KeySlot> keys;       // one per run of equal keys, in table order
    std::vector<size_t> answerStart; // keys.size() + 1 offsets into answers
    std::vector<uint8_t> answers;
};

KeySlot EntryKey(int32_t index) {
    uint8_t text[kEntryTextBuffer];
    ReadEntryText(index, text);
    KeySlot key{};
    int length = 0;
    for (int i = 0; i < kEntryTextSize && text[i] != 0; ++i) {
        if (text[i] != '-') key[static_cast<size_t>(length++)] = text[i];
    }
    return key;
}

// Built from the open lexicon; each answer is the engine's own, so both give the same bytes.
Ideal BuildIdeal() {
    Ideal ideal;
    for (int32_t i = 0; i < lexiconTables.entryTotal; ++i) {
        KeySlot key = EntryKey(i);
        if (!ideal.keys.empty() && ideal.keys.back() == key) continue;
        ideal.keys.push_back(key);
    }
    for (const KeySlot& key : ideal.keys) {
        ideal.answerStart.push_back(ideal.answers.size());
        WString word;
        for (uint8_t byte : key) {
            if (byte == 0) break;
            word.push_back(platform::DecodeCp1255(byte));
        }
        EngineLookup(word,
                     [&](const ResultRecord& result) { AppendAnswer(ideal.answers, result); });
    }
    ideal.answerStart.push_back(ideal.answers.size());
    return ideal;
}

// The copy of a word's answer into out; a word that is not found gets the two zero units.
size_t IdealLookup(const Ideal& ideal, const WString& word, uint8_t* out) {
    KeySlot key{};
    size_t length = 0;
    bool fits = true;
    for (ThesUnit unit : word) {
        if (unit == '-') continue;
        const int byte = platform::EncodeCp1255(static_cast<uint16_t>(unit));
        if (byte < 0 || length == key.size()) {
            fits = false;
            break;
        }
        key[length++] = static_cast<uint8_t>(byte);
    }
    if (fits) {
        size_t low = 0;
        size_t high = ideal.keys.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (std::memcmp(ideal.keys[middle].data(), key.data(), key.size()) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < ideal.keys.size() && ideal.keys[low] == key) {
            const size_t start = ideal.answerStart[low];
            const size_t size = ideal.answerStart[low + 1] - start;
            std::memcpy(out, ideal.answers.data() + start, size);
            return size;
        }
    }
    std::memset(out, 0, 2 * sizeof(ThesUnit));
    return 2 * sizeof(ThesUnit);
}

// --- Data for the runs ---------------------------------------------------------------------

struct LookupData {
    std::vector<QueryWord> queries;
    Ideal ideal;
    std::vector<uint8_t> out; // where the baseline copies its answers
};

std::unique_ptr<MyThes> mythes;
LookupData mainData;
std::vector<LookupData> scaleData;

// Checks that every word is found, or not, as its query file says, by the engine, by MyThes
// (when given) and by the baseline; a benchmark over other words would measure something else.
void CheckQueries(const std::vector<QueryWord>& queries, const Ideal& ideal, MyThes* other,
                  const std::string& what) {
    std::vector<uint8_t> out(1 << 20);
    int wrong = 0;
    for (const QueryWord& query : queries) {
        const bool engine = EngineLookup(query.wide, [](const ResultRecord&) {});
        const bool baseline = IdealLookup(ideal, query.wide, out.data()) > 2 * sizeof(ThesUnit);
        bool theirs = query.expectFound;
        if (other != nullptr) {
            mentry* meanings = nullptr;
            std::string word = query.utf8;
            const int count = other->Lookup(word.c_str(), static_cast<int>(word.size()), &meanings);
            theirs = count > 0;
            other->CleanUpAfterLookup(&meanings, count);
        }
        if (engine != query.expectFound || baseline != query.expectFound ||
            theirs != query.expectFound) {
            if (++wrong <= 10) {
                std::fprintf(stderr, "%s: \"%s\" expected %s: engine %d, baseline %d, MyThes %d\n",
                             what.c_str(), query.utf8.c_str(),
                             query.expectFound ? "found" : "not found", engine, baseline, theirs);
            }
        }
    }
    if (wrong > 0) Fail(what + ": " + std::to_string(wrong) + " query words answered otherwise");
}

// --- The measurements ------------------------------------------------------------------------

// Full lookups of the query words in turn, each made as lookup(word, sink).
template <class Lookup>
void TimeFullLookups(benchmark::State& state, const std::vector<QueryWord>& queries,
                     Lookup&& lookup) {
    int64_t units = 0;
    const auto count = [&](const ResultRecord& result) { units += result.textUsed; };
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(queries[next].wide, count));
        if (++next == queries.size()) next = 0;
    }
    benchmark::DoNotOptimize(units);
    state.SetItemsProcessed(state.iterations());
}

void EngineLookups(benchmark::State& state, const std::string& lexicon, const LookupData& data) {
    OpenEngine(lexicon);
    TimeFullLookups(state, data.queries,
                    [](const WString& word, const auto& sink) { return EngineLookup(word, sink); });
}

void SharedLookups(benchmark::State& state) {
    TimeFullLookups(state, mainData.queries,
                    [](const WString& word, const auto& sink) { return SharedLookup(word, sink); });
}

void IdealLookups(benchmark::State& state, LookupData& data) {
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IdealLookup(data.ideal, data.queries[next].wide, data.out.data()));
        benchmark::ClobberMemory();
        if (++next == data.queries.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void MythesLookups(benchmark::State& state) {
    size_t next = 0;
    for (auto _ : state) {
        const QueryWord& query = mainData.queries[next];
        mentry* meanings = nullptr;
        const int count =
            mythes->Lookup(query.utf8.c_str(), static_cast<int>(query.utf8.size()), &meanings);
        benchmark::DoNotOptimize(meanings);
        mythes->CleanUpAfterLookup(&meanings, count);
        if (++next == mainData.queries.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The three lookups in turn over the same blocks of query words, each block timed on its own,
// so that whatever else the machine does in the meantime weighs on all three alike. One
// iteration is one word for each of them; the counters give each one's time per word.
constexpr size_t kTurnWords = 250;

void LookupsInTurn(benchmark::State& state) {
    OpenEngine(config.lexicon);
    const std::vector<QueryWord>& queries = mainData.queries;
    using Clock = std::chrono::steady_clock;
    Clock::duration spent[3] = {};
    int64_t units = 0;
    const auto count = [&](const ResultRecord& result) { units += result.textUsed; };
    size_t next = 0;
    for (auto _ : state) {
        // Google Benchmark counts iterations; the blocks are timed here, one word of each kind
        // per iteration, kTurnWords iterations a block.
        if (next % kTurnWords == 0) {
            const size_t end = std::min(next + kTurnWords, queries.size());
            Clock::time_point start = Clock::now();
            for (size_t k = next; k < end; ++k) {
                benchmark::DoNotOptimize(EngineLookup(queries[k].wide, count));
            }
            Clock::time_point stop = Clock::now();
            spent[0] += stop - start;
            start = stop;
            for (size_t k = next; k < end; ++k) {
                benchmark::DoNotOptimize(
                    IdealLookup(mainData.ideal, queries[k].wide, mainData.out.data()));
                benchmark::ClobberMemory();
            }
            stop = Clock::now();
            spent[1] += stop - start;
            start = stop;
            for (size_t k = next; k < end; ++k) {
                mentry* meanings = nullptr;
                const std::string& word = queries[k].utf8;
                const int found =
                    mythes->Lookup(word.c_str(), static_cast<int>(word.size()), &meanings);
                benchmark::DoNotOptimize(meanings);
                mythes->CleanUpAfterLookup(&meanings, found);
            }
            spent[2] += Clock::now() - start;
        }
        if (++next == queries.size()) next = 0;
    }
    benchmark::DoNotOptimize(units);
    // Whole blocks only: the words of a block begun are all counted.
    const auto words =
        static_cast<double>((state.iterations() + kTurnWords - 1) / kTurnWords * kTurnWords);
    const char* names[3] = {"engine_ns", "ideal_ns", "mythes_ns"};
    for (int k = 0; k < 3; ++k) {
        state.counters[names[k]] =
            std::chrono::duration<double, std::nano>(spent[k]).count() / words;
    }
}

void EngineOpens(benchmark::State& state, const std::string& file) {
    CloseEngine();
    const WString path = WidePath(file);
    for (auto _ : state) {
        LexiconHandle* lexicon = nullptr;
        if (OpenLexicon(path, &lexicon) != StatusOk) Fail("cannot open " + file);
        if (ThesaurusCloseLex(host.session, lexicon, 0) != StatusOk) Fail("ThesaurusCloseLex");
    }
}

// What any program must do to have the file in memory: open, size, one read, close, free.
void PlainReads(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (file < 0 || ::fstat(file, &status) != 0) Fail("cannot read " + path);
        const auto size = static_cast<size_t>(status.st_size);
        auto* bytes = static_cast<uint8_t*>(std::malloc(size));
        size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(file, bytes + done, size - done);
            if (got <= 0) Fail("cannot read " + path);
            done += static_cast<size_t>(got);
        }
        ::close(file);
        benchmark::DoNotOptimize(bytes[size / 2]);
        std::free(bytes);
    }
}

// The heap an open lexicon holds: what the engine asks for (through its allocation hook) and
// what the C library hands out for it (allocator statistics), each against the file's size.
size_t requestedBytes = 0;

bool CountAllocation(size_t bytes) {
    requestedBytes += bytes;
    return true;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void HeldHeap(benchmark::State& state) {
    CloseEngine();
    struct stat status {};
    if (::stat(config.lexicon.c_str(), &status) != 0) Fail("cannot stat " + config.lexicon);
    const WString path = WidePath(config.lexicon);
    size_t held = 0;
    size_t requested = 0;
    for (auto _ : state) {
        LexiconHandle* lexicon = nullptr;
        const size_t before = HeapInUse();
        requestedBytes = 0;
        platform::SetAllocationHook(CountAllocation);
        const StatusCode status = OpenLexicon(path, &lexicon);
        platform::SetAllocationHook(nullptr);
        held = HeapInUse() - before;
        requested = requestedBytes;
        if (status != StatusOk) Fail("cannot open " + config.lexicon);
        if (ThesaurusCloseLex(host.session, lexicon, 0) != StatusOk) Fail("ThesaurusCloseLex");
    }
    state.counters["file_bytes"] = static_cast<double>(status.st_size);
    state.counters["heap_held_bytes"] = static_cast<double>(held);
    state.counters["heap_requested_bytes"] = static_cast<double>(requested);
}

// The prefix analysis that thes lookup makes of a word not found as it stands, without hspell's
// answer and without the lookups of its readings: the cost it adds on top of those lookups.
void PrefixAnalyses(benchmark::State& state, const std::vector<std::string>& words) {
    size_t next = 0;
    size_t readings = 0;
    for (auto _ : state) {
        readings += hebrew::AnalyseWord(words[next], nullptr).size();
        if (++next == words.size()) next = 0;
    }
    benchmark::DoNotOptimize(readings);
    state.SetItemsProcessed(state.iterations());
    state.counters["readings_per_word"] =
        static_cast<double>(readings) / static_cast<double>(state.iterations());
}

std::vector<std::string> ReadWords(const std::string& path) {
    std::vector<std::string> words;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot read " + path);
    char line[4096];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string word = line;
        while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
        if (!word.empty()) words.push_back(std::move(word));
    }
    std::fclose(file);
    if (words.empty()) Fail(path + " holds no words");
    return words;
}

// --- Setup -----------------------------------------------------------------------------------

bool TakeOption(const std::string& argument, const char* name, std::string& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

// Takes this program's own options out of argv and leaves the rest to Google Benchmark.
void ParseOptions(int& argc, char** argv) {
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        std::string scale;
        std::string iterations;
        if (TakeOption(argument, "iterations", iterations)) {
            config.iterations = std::stoll(iterations);
            continue;
        }
        if (TakeOption(argument, "lexicon", config.lexicon) ||
            TakeOption(argument, "shared-library", config.sharedLibrary) ||
            TakeOption(argument, "mythes-idx", config.mythesIdx) ||
            TakeOption(argument, "mythes-dat", config.mythesDat) ||
            TakeOption(argument, "queries", config.queries) ||
            TakeOption(argument, "analysis-words", config.analysisWords) ||
            TakeOption(argument, "open-lexicon", config.openLexicon)) {
            continue;
        }
        if (TakeOption(argument, "scale", scale)) {
            const size_t first = scale.find(':');
            const size_t second = scale.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) {
                Fail("--scale wants <entries>:<lexicon>:<queries>");
            }
            config.scales.push_back({static_cast<int32_t>(std::stol(scale.substr(0, first))),
                                     scale.substr(first + 1, second - first - 1),
                                     scale.substr(second + 1)});
            continue;
        }
        argv[kept++] = argv[k];
    }
    argc = kept;
    if (config.lexicon.empty() || config.queries.empty() || config.mythesIdx.empty() ||
        config.mythesDat.empty()) {
        Fail("usage: thes_bench --lexicon=<file> --mythes-idx=<file> --mythes-dat=<file> "
             "--queries=<file> [--scale=<entries>:<lexicon>:<queries>]... "
             "[--shared-library=<file>] [--open-lexicon=<file>]");
    }
}

void Prepare(LookupData& data, const std::string& lexicon, const std::string& queries,
             MyThes* other, const std::string& what) {
    data.queries = ReadQueries(queries);
    OpenEngine(lexicon);
    data.ideal = BuildIdeal();
    data.out.resize(1 << 20);
    CheckQueries(data.queries, data.ideal, other, what);
}

// Loads the shared library, opens the main lexicon in a session of its own, and checks that it
// answers every query word exactly as the linked engine does, byte for byte.
void PrepareShared() {
    shared.module = dlopen(config.sharedLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (shared.module == nullptr) Fail("cannot load " + config.sharedLibrary + ": " + dlerror());
    Resolve(shared.init, "ThesaurusInit");
    Resolve(shared.terminate, "ThesaurusTerminate");
    Resolve(shared.openLex, "ThesaurusOpenLex");
    Resolve(shared.closeLex, "ThesaurusCloseLex");
    Resolve(shared.check, "ThesaurusCheck");
    InitInfo init{0x03000000};
    if (shared.init(&shared.session, &init) != StatusOk) Fail("ThesaurusInit of the library");
    const WString path = WidePath(config.lexicon);
    LexiconRequest request{path.c_str(), 0, 4, 1037};
    LexiconInfo info{};
    if (shared.openLex(shared.session, &request, &info) != StatusOk) {
        Fail("the library cannot open " + config.lexicon);
    }
    shared.lexicon = info.lexicon;
    OpenEngine(config.lexicon);
    int wrong = 0;
    for (const QueryWord& query : mainData.queries) {
        std::vector<uint8_t> linked;
        std::vector<uint8_t> loaded;
        EngineLookup(query.wide, [&](const ResultRecord& result) { AppendAnswer(linked, result); });
        SharedLookup(query.wide, [&](const ResultRecord& result) { AppendAnswer(loaded, result); });
        if (linked != loaded && ++wrong <= 10) {
            std::fprintf(stderr, "shared library: \"%s\" answered otherwise\n", query.utf8.c_str());
        }
    }
    if (wrong > 0) Fail("the shared library answers " + std::to_string(wrong) + " words otherwise");
}

void CloseShared() {
    if (shared.module == nullptr) return;
    if (shared.closeLex(shared.session, shared.lexicon, 0) != StatusOk) {
        Fail("ThesaurusCloseLex of the library");
    }
    shared.terminate(shared.session, 0);
}

} // namespace

int main(int argc, char** argv) {
    ParseOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    StartSession();
    mythes = std::make_unique<MyThes>(config.mythesIdx.c_str(), config.mythesDat.c_str());
    Prepare(mainData, config.lexicon, config.queries, mythes.get(), "main lexicon");
    scaleData.resize(config.scales.size());
    for (size_t k = 0; k < config.scales.size(); ++k) {
        const Scale& scale = config.scales[k];
        Prepare(scaleData[k], scale.lexicon, scale.queries, nullptr,
                "scale " + std::to_string(scale.entries));
    }

    std::vector<benchmark::internal::Benchmark*> lookups;
    lookups.push_back(benchmark::RegisterBenchmark("lookup/engine", [](benchmark::State& state) {
        EngineLookups(state, config.lexicon, mainData);
    }));
    lookups.push_back(benchmark::RegisterBenchmark(
        "lookup/ideal", [](benchmark::State& state) { IdealLookups(state, mainData); }));
    lookups.push_back(benchmark::RegisterBenchmark("lookup/mythes", MythesLookups));
    if (!config.sharedLibrary.empty()) {
        PrepareShared();
        lookups.push_back(benchmark::RegisterBenchmark("lookup/engine_shared", SharedLookups));
    }
    benchmark::RegisterBenchmark("lookup/in_turn", LookupsInTurn);
    benchmark::RegisterBenchmark(
        "open/engine", [](benchmark::State& state) { EngineOpens(state, config.lexicon); });
    benchmark::RegisterBenchmark(
        "open/plain_read", [](benchmark::State& state) { PlainReads(state, config.lexicon); });
    if (!config.openLexicon.empty()) {
        benchmark::RegisterBenchmark("open/engine_other", [](benchmark::State& state) {
            EngineOpens(state, config.openLexicon);
        });
        benchmark::RegisterBenchmark("open/plain_read_other", [](benchmark::State& state) {
            PlainReads(state, config.openLexicon);
        });
    }
    benchmark::RegisterBenchmark("heap/open_lexicon", HeldHeap)->Iterations(1);
    static std::vector<std::string> analysisWords;
    if (!config.analysisWords.empty()) {
        analysisWords = ReadWords(config.analysisWords);
        benchmark::RegisterBenchmark("analysis/prefixes", [](benchmark::State& state) {
            PrefixAnalyses(state, analysisWords);
        });
    }
    for (size_t k = 0; k < config.scales.size(); ++k) {
        const std::string entries = std::to_string(config.scales[k].entries);
        lookups.push_back(benchmark::RegisterBenchmark(
            ("scale/engine/" + entries).c_str(), [k](benchmark::State& state) {
                EngineLookups(state, config.scales[k].lexicon, scaleData[k]);
            }));
        lookups.push_back(benchmark::RegisterBenchmark(
            ("scale/ideal/" + entries).c_str(),
            [k](benchmark::State& state) { IdealLookups(state, scaleData[k]); }));
    }
    if (config.iterations > 0) {
        for (benchmark::internal::Benchmark* lookup : lookups)
            lookup->Iterations(config.iterations);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseShared();
    CloseEngine();
    ThesaurusTerminate(host.session, 0);
    return 0;
}
