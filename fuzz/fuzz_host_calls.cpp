// Fuzz target: sequences of host calls (init, open, lookups, display texts, close, terminate,
// version and options) in the order and with the arguments the input chooses, against a small
// lexicon written once by the lexicon writer. Every pointer handed in is null or points to a
// live object of exactly the size the call's capacities claim, so that any store past a buffer
// or record is seen by the sanitizer. Lookups that reach the lexicon must give the answer of a
// clean session.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "thes/module.h"

using namespace thes;
using namespace thes::fuzz;

namespace {

// Copies up to the first zero unit, so a literal with a zero inside is cut there. Units are
// carried over one for one: a character outside the basic plane would stay two units.
WString Units(const char16_t* text) {
    WString out;
    for (; *text != 0; ++text) out.push_back(static_cast<ThesUnit>(*text));
    return out;
}

// The lexicon: "ab-cd" (a 100-byte free sense), "dog" with two senses, a 24-byte headword and
// a Hebrew word, with a note and slang and literary styles among their words.
LexiconImage Fixture() {
    LexiconImage image;
    // The defaults make an entry with no sense and no links, as used for "go" or "run", which are
    // there to be pointed at.
    auto entry = [](std::string text, uint8_t code = 0, uint16_t senseWord = 0,
                    uint8_t linkCount = 0, int32_t firstLink = 0) {
        WriterEntry made;
        made.text = std::move(text);
        made.code = code;
        made.senseWord = senseWord;
        made.linkCount = linkCount;
        made.firstLink = firstLink;
        return made;
    };
    // Positions matter here: the numbers given for senses and links refer to places in these
    // lists, so inserting or moving an entry means renumbering them. Counting from 0, the second
    // "dog" is entry 3.
    image.entries = {
        entry(""),
        entry("ab-cd", 1, 1, 2, 0),
        entry("dog", 2, 5, 0, 0),
        entry("dog", 0, 7, 3, 2),
        entry("go"),
        entry("run"),
        entry("stand"),
        entry("walk"),
        entry(std::string(24, 'x'), 4, 8, 1, 0),
        entry("\xE0\xE1\xE0", 0, 10, 2, 5),
        entry("\xE4\xE5\xF8\xE4"),
    };
    // Entries own runs of this list by firstLink and linkCount: "ab-cd" has links 0 and 1, the
    // second "dog" 2 to 4, the first Hebrew word 5 and 6. The 24-byte word shares link 0 with
    // "ab-cd".
    image.links = {{7, 128, 1, 0}, {6, 130, 0, 1},  {4, 128, 0, 0}, {7, 128, 0, 0},
                   {6, 130, 0, 0}, {10, 128, 0, 0}, {9, 129, 0, 2}};
    image.notes = {"rare", ""};
    image.styles = {"\xF1\xEC\xF0\xE2", "\xF0\xE3\xE9\xF8", ""};
    return image;
}

// Words a lookup may take: found, not found, with digits, points, ligatures and '-'.
const WString kWords[] = {
    Units(u"dog"),
    Units(u"abcd"),
    Units(u"ab-cd"),
    Units(u"walk"),
    Units(u"\u05D0\u05D1\u05D0"),
    Units(u"\u05D0\u05B7\u05D1\u05BC\u05B8\u05D0"),
    WString(24, 'x'),
    WString(25, 'x'),
    Units(u"zzz"),
    Units(u"12"),
    Units(u"1d2o3g"),
    Units(u"\u05B8\u05B4"),
    Units(u"\uFB2E\u05D1\u05D0"),
    WString(150, 'd'),
    Units(u"-"),
    Units(u"\u4E2D"),
};

// What one call gave, without its two counters: on the calls that are compared, the lengths of
// codes and text stand in for them.
struct Reference {
    StatusCode status;
    std::vector<uint32_t> codes;
    std::vector<ThesUnit> text;
};
// The answers of a clean session, by word, mode and sense.
std::map<std::tuple<size_t, int32_t, int32_t>, Reference> references;

// Check compares with a reference only when both capacities equal these two values, because a
// smaller buffer may rightly change the answer. The references are recorded with the same values.
constexpr int32_t kAmpleText = 4096;
constexpr int32_t kAmpleCodes = 512;
// Covers one index below the list and some past its end: "dog" has senses 0 and 1, so -1, 2 and 3
// record the answers to bad indexes.
constexpr int32_t kReferenceSenses[] = {-1, 0, 1, 2, 3};

// Set once in LLVMFuzzerInitialize, before the first input, and read by Open. The inputs never
// replace its contents, so the references stay valid.
MemoryFile* lexiconFile = nullptr;

// A ThesaurusCheck call as the input describes it.
struct CheckCall {
    int32_t mode = 0;
    WString word;
    // Stays SIZE_MAX for a word built from the input, which has no reference to compare with.
    size_t knownWord = SIZE_MAX; // index into kWords, or SIZE_MAX
    int32_t wordLength = 0;
    int32_t pointerCount = 1;
    int32_t senseIndex = 0;
    int32_t textCapacity = 0;
    int32_t codeCapacity = 0;
};

// Makes one call on freshly allocated records and buffers, then copies the answer out before they
// are freed. A capacity of 0 or below gives an empty array, not a null pointer, while the record
// still carries the original number, such as -1.
Lookup Run(SessionHandle session, const CheckCall& call) {
    const size_t textUnits = call.textCapacity > 0 ? static_cast<size_t>(call.textCapacity) : 0;
    const size_t codeUnits = call.codeCapacity > 0 ? static_cast<size_t>(call.codeCapacity) : 0;
    std::unique_ptr<ThesUnit[]> text(new ThesUnit[textUnits]);
    std::unique_ptr<uint32_t[]> codes(new uint32_t[codeUnits]);
    const size_t pointers = call.pointerCount > 0 ? static_cast<size_t>(call.pointerCount) : 0;
    std::unique_ptr<const void*[]> pointerList(new const void*[pointers]);
    // Each slot points to the same zero-terminated word, so a pointerCount of 4 means four equal
    // pointers. The word lives in call and outlasts the records.
    for (size_t k = 0; k < pointers; ++k) pointerList[k] = call.word.c_str();
    auto query = std::make_unique<QueryRecord>(QueryRecord{
        call.word.c_str(), pointerList.get(), call.wordLength, call.pointerCount, call.senseIndex});
    // The two closing -7 values are marks for codeCount and textUsed. If both are still -7
    // afterwards, the call returned without setting them, which Check takes as not having reached
    // the lexicon.
    auto result = std::make_unique<ResultRecord>(
        ResultRecord{text.get(), codes.get(), 0, call.textCapacity, call.codeCapacity, 0, -7, -7});
    Lookup lookup;
    lookup.status = ThesaurusCheck(session, call.mode, query.get(), result.get());
    lookup.codeCount = result->codeCount;
    lookup.textUsed = result->textUsed;
    // The text is copied only if the reported length fits the buffer, so that a wrong count does
    // not make this harness read past the end. The count itself is still handed on for
    // CheckAnswerRules to judge.
    if (result->textUsed > 0 && static_cast<size_t>(result->textUsed) <= textUnits) {
        lookup.text.assign(text.get(), text.get() + result->textUsed);
    }
    if (result->codeCount > 0 && static_cast<size_t>(result->codeCount) <= codeUnits) {
        lookup.codes.assign(codes.get(), codes.get() + result->codeCount);
    }
    return lookup;
}

WString InputUnits(InputReader& input, size_t most) {
    WString units;
    // The remainder runs from 0 to most inclusive: with most 12, a byte of 27 gives 27 % 13 = 1
    // unit.
    const size_t count = input.Byte() % (most + 1);
    for (size_t k = 0; k < count; ++k) {
        const uint16_t unit = input.U16();
        // Words and paths are handed over through c_str(), so a zero unit would end them early
        // anyway. Stopping here keeps size() equal to the length the callee can see.
        if (unit == 0) break;
        units.push_back(static_cast<ThesUnit>(unit));
    }
    return units;
}

// A copyright buffer of exactly capacity units, or none.
struct CopyrightBuffer {
    std::unique_ptr<ThesUnit[]> units;
    int32_t capacity = 0;
};
CopyrightBuffer MakeCopyrightBuffer(InputReader& input) {
    constexpr int32_t kCapacities[] = {0, 1, 2, 10, 100, 1255, 1256, -1};
    CopyrightBuffer buffer;
    buffer.capacity = input.Pick(kCapacities);
    // About one time in four the pointer stays null while capacity keeps its value, so a null
    // buffer with a claimed size of 100 is tried too.
    if (input.Byte() % 4 != 0) {
        const size_t units = buffer.capacity > 0 ? static_cast<size_t>(buffer.capacity) : 0;
        buffer.units.reset(new ThesUnit[units]);
        // A nonzero fill, so that a zero found later by CheckCopyright must have been stored by
        // the call.
        for (size_t i = 0; i < units; ++i) buffer.units[i] = 0xEEEE;
    }
    return buffer;
}

// A buffer that received the copyright text holds a zero unit within its capacity.
void CheckCopyright(const CopyrightBuffer& buffer) {
    if (buffer.units == nullptr || buffer.capacity <= 0) return;
    // Only the last unit is examined: with capacity 10 that is units[9]. A text shorter than the
    // buffer therefore has to be followed by zeros up to the end, not just by one terminator.
    FUZZ_CHECK(buffer.units[static_cast<size_t>(buffer.capacity - 1)] == 0);
}

// The handles collected during one input. Slots start null and are never cleared, only
// overwritten, so later calls also receive handles already closed or terminated. Overwriting a
// slot does not end the session it held.
struct Host {
    SessionHandle sessions[4] = {};
    LexiconHandle* lexicons[4] = {};
    int32_t anyCell = 1; // a readable cell that is no lexicon handle of the module
};

void Init(Host& host, InputReader& input) {
    constexpr uint8_t kVersions[] = {3, 3, 3, 2, 0, 0xFF};
    // A recognisable value that is no real handle: a refused init must leave it untouched.
    auto place = std::make_unique<SessionHandle>(reinterpret_cast<SessionHandle>(0x5A5A));
    // The input fills the low 24 bits and kVersions the top byte: low 0x000102 with 3 gives
    // 0x03000102. Half of the choices are 3, the byte the clean session uses, so that enough inits
    // succeed for the other calls to have sessions.
    const uint32_t low = static_cast<uint32_t>(input.I32()) & 0x00FFFFFFu;
    auto info = std::make_unique<InitInfo>(
        InitInfo{low | (static_cast<uint32_t>(input.Pick(kVersions)) << 24)});
    const StatusCode status = ThesaurusInit(place.get(), info.get());
    FUZZ_CHECK(status == StatusOk || status == StatusNotSupported);
    if (status != StatusOk) {
        FUZZ_CHECK(*place == reinterpret_cast<SessionHandle>(0x5A5A));
        return;
    }
    FUZZ_CHECK(IsIssuedSession(*place) && (*place)->lexiconOpen == 0);
    host.sessions[input.Byte() % 4] = *place;
}

// Opens a real or a bad path on any session slot, null included. A refusal must change neither the
// info record nor the session's open flag; a success must fill the record and set the flag.
void Open(Host& host, InputReader& input) {
    SessionHandle session = host.sessions[input.Byte() % 4];
    WString path;
    switch (input.Byte() % 7) {
    case 0:
    case 1:
        path = lexiconFile->widePath;
        break;
    case 2:
        path = Units(u"n/a");
        break;
    case 3:
        path = Units(u"/nonexistent/lexicon");
        break;
    case 4:
        path = Units(u"/tmp/a*b");
        break;
    case 5:
        break; // empty
    default:
        path = InputUnits(input, 12);
    }
    constexpr int32_t kKinds[] = {4, 4, 4, 3};
    constexpr uint16_t kLanguages[] = {0, 1037, 0xFFFF, 1033};
    // Braced initialisers are evaluated left to right, so the kind is read from the input before
    // the language and an input replays the same way with any compiler. The path variable must
    // outlive the call, as the request only points into it.
    auto request = std::make_unique<LexiconRequest>(
        LexiconRequest{path.c_str(), 0, input.Pick(kKinds), input.Pick(kLanguages)});
    CopyrightBuffer buffer = MakeCopyrightBuffer(input);
    // The 77s are values that a successful open has to replace; the checks below expect 1, 0 and
    // 1037.
    auto info = std::make_unique<LexiconInfo>(
        LexiconInfo{buffer.units.get(), nullptr, buffer.capacity, 77, 77, 77});
    const LexiconInfo before = *info;
    const uint8_t openBefore = session != nullptr ? session->lexiconOpen : 0;

    const StatusCode status = ThesaurusOpenLex(session, request.get(), info.get());
    if (status != StatusOk) {
        // Compares the whole record, so a refusal that had filled in even one field is caught.
        FUZZ_CHECK(std::memcmp(&before, info.get(), sizeof before) == 0);
        if (session != nullptr) FUZZ_CHECK(session->lexiconOpen == openBefore);
        return;
    }
    FUZZ_CHECK(info->lexicon != nullptr && info->reservedOne == 1 && info->reservedZero == 0);
    // The language reported is 1037 whichever accepted value the request carried.
    FUZZ_CHECK(info->language == 1037 && session->lexiconOpen == 1);
    CheckCopyright(buffer);
    // The slot is chosen independently of the session's, so Close can pair a lexicon with a
    // session that did not open it.
    host.lexicons[input.Byte() % 4] = info->lexicon;
}

void Check(Host& host, InputReader& input) {
    SessionHandle session = host.sessions[input.Byte() % 4];
    CheckCall call;
    constexpr int32_t kModes[] = {0, 1, 0, 1, 2, -1};
    call.mode = input.Pick(kModes);
    if (input.Byte() % 4 != 0) {
        call.knownWord = input.Byte() % std::size(kWords);
        call.word = kWords[call.knownWord];
    } else {
        call.word = InputUnits(input, 120);
    }
    const int32_t length = static_cast<int32_t>(call.word.size());
    // Three of the eight choices are the true length; the others test a length that disagrees with
    // the word or lies on either side of the 16-bit limit.
    const int32_t kLengths[] = {length, length, length, 0, -1, 65535, 65536, 3};
    call.wordLength = input.Pick(kLengths);
    constexpr int32_t kPointerCounts[] = {1, 1, 1, 2, 4, 0, -1};
    call.pointerCount = input.Pick(kPointerCounts);
    const int32_t kSenses[] = {0, 0, 1, 2, 3, -1, static_cast<int32_t>(input.Byte())};
    call.senseIndex = input.Pick(kSenses);
    constexpr int32_t kTextCapacities[] = {kAmpleText, kAmpleText, -1, 0, 1, 2, 3, 5, 11, 64};
    constexpr int32_t kCodeCapacities[] = {kAmpleCodes, kAmpleCodes, -1, 0, 1, 2, 3};
    call.textCapacity = input.Pick(kTextCapacities);
    call.codeCapacity = input.Pick(kCodeCapacities);

    const Lookup lookup = Run(session, call);
    CheckAnswerRules(lookup, call.textCapacity, call.codeCapacity);
    // The same call on new buffers must answer alike, so a lookup may not leave behind state that
    // alters the next one.
    const Lookup again = Run(session, call);
    FUZZ_CHECK(again.status == lookup.status && again.text == lookup.text &&
               again.codes == lookup.codes);

    // A call that got as far as the lexicon answers as a clean session does.
    const bool reached = !(lookup.codeCount == -7 && lookup.textUsed == -7);
    const bool ample = call.textCapacity == kAmpleText && call.codeCapacity == kAmpleCodes;
    // The key holds only word, mode and sense. Word length and pointer count are left out, so once
    // a call reaches the lexicon these must make no difference to its answer.
    if (reached && ample && call.knownWord != SIZE_MAX && lexiconTables.entryTotal > 0) {
        // Uses find because modes 2 and -1 and senses above 3 have no reference; indexing the map
        // would insert an empty one and compare against it.
        const auto found = references.find({call.knownWord, call.mode, call.senseIndex});
        if (found != references.end()) {
            FUZZ_CHECK(found->second.status == lookup.status);
            FUZZ_CHECK(found->second.codes == lookup.codes);
            FUZZ_CHECK(found->second.text == lookup.text);
        }
    }
}

// Any code must yield a non-null, zero-terminated text of at most 99 units, and the first argument
// must not affect which text it is.
void GetString(InputReader& input) {
    const int32_t code = input.Byte() % 2 == 0 ? input.Byte() : input.I32();
    const ThesUnit* text = ThesaurusGetString(static_cast<uint32_t>(input.I32()), code);
    FUZZ_CHECK(text != nullptr);
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
        FUZZ_CHECK(length < 100);
    }
    // Copied before the second call, so the comparison still means something if both calls return
    // the same storage.
    const WString copy(text, length);
    FUZZ_CHECK(copy == WString(ThesaurusGetString(0, code)));
}

void Close(Host& host, InputReader& input) {
    SessionHandle session = host.sessions[input.Byte() % 4];
    LexiconHandle* lexicon = nullptr;
    switch (input.Byte() % 4) {
    case 0:
        break;
    case 1:
        // Gives a pointer that can be read but was never handed out by an open, so a close must
        // refuse it by identity and not by a failed read.
        lexicon = reinterpret_cast<LexiconHandle*>(&host.anyCell);
        break;
    default:
        lexicon = host.lexicons[input.Byte() % 4];
    }
    const StatusCode status = ThesaurusCloseLex(session, lexicon, 0);
    FUZZ_CHECK(status == StatusOk || status == StatusInvalidSession ||
               status == StatusInvalidLexicon);
    // The session is read only after success; on other statuses the slot may hold null.
    if (status == StatusOk) FUZZ_CHECK(session->lexiconOpen == 0);
}

void Terminate(Host& host, InputReader& input) {
    const StatusCode status = ThesaurusTerminate(host.sessions[input.Byte() % 4], 0);
    FUZZ_CHECK(status == StatusOk || status == StatusInvalidSession);
    // The slot keeps its handle, so the same session can be terminated twice; the second time must
    // not count it down again.
    FUZZ_CHECK(sessionCounters.liveCount >= 0);
}

void Version(InputReader& input) {
    CopyrightBuffer buffer = MakeCopyrightBuffer(input);
    // The fields start at 1 so that the expected values below, reservedZero's 0 among them, show
    // that the call wrote them.
    auto info =
        std::make_unique<VersionInfo>(VersionInfo{buffer.units.get(), 1, 1, 1, buffer.capacity, 1});
    const StatusCode status = ThesaurusVersion(info.get());
    FUZZ_CHECK(status == StatusOk || status == StatusModuleError);
    if (status != StatusOk) return;
    FUZZ_CHECK(info->interfaceVersion == 0x03000000 && info->engineVersion == 0x01210000);
    FUZZ_CHECK(info->engineCode == 70 && info->reservedZero == 0);
    CheckCopyright(buffer);
}

void Options(Host& host, InputReader& input) {
    SessionHandle session = host.sessions[input.Byte() % 4];
    // Setting options is refused with one status for every slot, null sessions included, while
    // reading them may also report a bad session or a null target.
    FUZZ_CHECK(ThesaurusSetOptions(session, 0, 0) == StatusNotSupported);
    auto options = std::make_unique<uint32_t>(0xAAAA);
    const StatusCode status =
        ThesaurusGetOptions(session, 0, input.Byte() % 3 == 0 ? nullptr : options.get());
    FUZZ_CHECK(status == StatusNotSupported || status == StatusInvalidSession ||
               status == StatusModuleError);
}

} // namespace

// libFuzzer runs this once before any input. It writes the fixture, opens it in a fresh module and
// records 16 words x 2 modes x 5 senses = 160 answers.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<uint8_t> bytes;
    std::string error;
    FUZZ_CHECK(WriteLexicon(Fixture(), bytes, error));
    lexiconFile = &SharedMemoryFile();
    Replace(*lexiconFile, bytes.data(), bytes.size());

    // The answers of a clean session with ample room.
    ResetModuleForInput();
    SessionHandle session = nullptr;
    const InitInfo init{0x03000000};
    FUZZ_CHECK(ThesaurusInit(&session, &init) == StatusOk);
    const LexiconRequest request{lexiconFile->widePath.c_str(), 0, 4, 1037};
    LexiconInfo info{};
    FUZZ_CHECK(ThesaurusOpenLex(session, &request, &info) == StatusOk);
    for (size_t word = 0; word < std::size(kWords); ++word) {
        for (int32_t mode : {0, 1}) {
            for (int32_t sense : kReferenceSenses) {
                CheckCall call;
                call.mode = mode;
                call.word = kWords[word];
                call.wordLength = static_cast<int32_t>(call.word.size());
                call.senseIndex = sense;
                call.textCapacity = kAmpleText;
                call.codeCapacity = kAmpleCodes;
                const Lookup lookup = Run(session, call);
                references[{word, mode, sense}] = {lookup.status, lookup.codes, lookup.text};
            }
        }
    }
    // The fixture is what it claims: "dog" has two senses, the second with two shown words.
    const Reference& senses = references[{0, 0, 0}];
    // The keys are word index, mode and sense, so this is "dog", mode 1, second sense. "dog" must
    // stay first in kWords, or these checks look at another word.
    const Reference& words = references[{0, 1, 1}];
    FUZZ_CHECK(senses.codes.size() == 2 && words.status == StatusOk && words.codes.size() == 2);
    // Drops the recording session and its lexicon, so that the first input does not start with
    // them open.
    ResetModuleForInput();
    return 0;
}

// Each input starts from a reset module and empty slots, so its outcome depends on its own bytes
// alone and a failure can be replayed. One byte picks each call: 11 % 9 = 2 runs Check, which has
// two of the nine values because lookups have the most to vary.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetModuleForInput();
    Host host;
    InputReader input{data, size};
    while (!input.Done()) {
        switch (input.Byte() % 9) {
        case 0:
            Init(host, input);
            break;
        case 1:
            Open(host, input);
            break;
        case 2:
        case 3:
            Check(host, input);
            break;
        case 4:
            GetString(input);
            break;
        case 5:
            Close(host, input);
            break;
        case 6:
            Terminate(host, input);
            break;
        case 7:
            Version(input);
            break;
        default:
            Options(host, input);
        }
    }
    // Sessions still open are left as they are; the reset at the start of the next input deals
    // with them.
    return 0;
}
