// The module as a host sees it: thesaurus.dll loaded with LoadLibraryW, its nine entry points
// found by name and by ordinal, a whole session of lookups on a small lexicon, the argument
// probes inside the module, and unloading, after which nothing of the module may stay active.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lexicon/writer.h"
#include "thesaurus.h"

namespace {

using VersionFn = StatusCode(THES_CALL*)(VersionInfo*);
using InitFn = StatusCode(THES_CALL*)(SessionHandle*, const InitInfo*);
using TerminateFn = StatusCode(THES_CALL*)(SessionHandle, uint32_t);
using OpenLexFn = StatusCode(THES_CALL*)(SessionHandle, const LexiconRequest*, LexiconInfo*);
using CloseLexFn = StatusCode(THES_CALL*)(SessionHandle, LexiconHandle*, uint32_t);
using SetOptionsFn = StatusCode(THES_CALL*)(SessionHandle, uint32_t, uint32_t);
using GetOptionsFn = StatusCode(THES_CALL*)(SessionHandle, uint32_t, uint32_t*);
using CheckFn = StatusCode(THES_CALL*)(SessionHandle, int32_t, const QueryRecord*, ResultRecord*);
using GetStringFn = const ThesUnit*(THES_CALL*)(uint32_t, int32_t);

struct Export {
    const char* name;
    WORD ordinal;
};
// Both the names and the ordinals are checked, because a host may bind by either. The ordinals run
// from 20 to 28 without a gap.
constexpr Export kExports[] = {
    {"ThesaurusVersion", 20},    {"ThesaurusInit", 21},     {"ThesaurusTerminate", 22},
    {"ThesaurusOpenLex", 23},    {"ThesaurusCloseLex", 24}, {"ThesaurusSetOptions", 25},
    {"ThesaurusGetOptions", 26}, {"ThesaurusCheck", 27},    {"ThesaurusGetString", 28},
};

// Gives the full path beside the test program, so LoadLibraryW does not search for another copy
// elsewhere. The unload test uses the same path to ask whether the module is still loaded.
std::wstring ModulePath() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(std::wstring(self, length)).parent_path() / L"thesaurus.dll")
        .wstring();
}

// The entry points of one load of the module, found by name.
struct Module {
    // Null means that nothing is loaded, and TearDown then frees nothing.
    HMODULE handle = nullptr;
    VersionFn version = nullptr;
    InitFn init = nullptr;
    TerminateFn terminate = nullptr;
    OpenLexFn openLex = nullptr;
    CloseLexFn closeLex = nullptr;
    SetOptionsFn setOptions = nullptr;
    GetOptionsFn getOptions = nullptr;
    CheckFn check = nullptr;
    GetStringFn getString = nullptr;
};

// F is deduced from the member being filled, so the cast matches its signature. A missing name
// leaves null there and fails the test, but the assertion leaves only this function and Load goes
// on to the next name.
template <class F> void Resolve(HMODULE module, const char* name, F& function) {
    // The step through void* avoids the compiler's warning about casting between unlike function
    // pointer types.
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(function, nullptr) << name;
}

// Called from SetUp, a fatal failure here keeps the test body from running; called from inside a
// test, it only returns to that test.
void Load(Module& m) {
    m.handle = LoadLibraryW(ModulePath().c_str());
    ASSERT_NE(m.handle, nullptr) << "cannot load thesaurus.dll, error " << GetLastError();
    Resolve(m.handle, "ThesaurusVersion", m.version);
    Resolve(m.handle, "ThesaurusInit", m.init);
    Resolve(m.handle, "ThesaurusTerminate", m.terminate);
    Resolve(m.handle, "ThesaurusOpenLex", m.openLex);
    Resolve(m.handle, "ThesaurusCloseLex", m.closeLex);
    Resolve(m.handle, "ThesaurusSetOptions", m.setOptions);
    Resolve(m.handle, "ThesaurusGetOptions", m.getOptions);
    Resolve(m.handle, "ThesaurusCheck", m.check);
    Resolve(m.handle, "ThesaurusGetString", m.getString);
}

// Code page 1255 bytes of the Hebrew words of the lexicon.
const std::string kGadol = "\xE2\xE3\xE5\xEC"; // big
const std::string kAnak = "\xF2\xF0\xF7";      // giant
const std::string kRav = "\xF8\xE1";           // great
// The same word as kGadol in UTF-16. In code page 1255 the letters from 0xE0 on stand for the
// units from U+05D0 on, so 0xE2 is U+05D2.
const std::wstring kGadolWide = L"\u05D2\u05D3\u05D5\u05DC";

// "big" has one sense, "large" (code 1), with the words "huge" (128) and "small" (130); the
// Hebrew "gadol" has one sense, "rav" (code 0), with "anak" (128) and "rav" itself (128).
// Entries are in byte order, entry 0 empty.
thes::LexiconImage SmallLexicon() {
    thes::LexiconImage image;
    auto entry = [](const std::string& text, uint8_t code, uint16_t senseWord, uint8_t links,
                    int32_t firstLink) {
        thes::WriterEntry e;
        e.text = text;
        e.code = code;
        e.senseWord = senseWord;
        e.linkCount = links;
        e.firstLink = firstLink;
        return e;
    };
    // The position in this list is the index that links and sense words use: "big" at 1 names
    // sense word 3, "large", and owns two links from link 0. Adding an entry in the middle shifts
    // all later indices.
    image.entries = {entry("", 0, 0, 0, 0),      entry("big", 1, 3, 2, 0),
                     entry("huge", 0, 0, 0, 0),  entry("large", 0, 0, 0, 0),
                     entry("small", 0, 0, 0, 0), entry(kGadol, 0, 7, 2, 2),
                     entry(kAnak, 0, 0, 0, 0),   entry(kRav, 0, 0, 0, 0)};
    // Each link starts with the entry it leads to, followed by its relation. Links 0 and 1 belong
    // to "big" (2 "huge", 4 "small"), links 2 and 3 to "gadol" (6 "anak", 7 "rav").
    image.links = {{2, 128, 0, 0}, {4, 130, 0, 0}, {6, 128, 0, 0}, {7, 128, 0, 0}};
    return image;
}

// The lexicon file is written once for the whole suite, while the module is loaded and freed
// around each test. The tests that expect session id 1 rely on that fresh load.
class Host : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        directory = std::filesystem::temp_directory_path() /
                    ("thes-host-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(directory);
        lexiconPath = directory / "small.lex";
        std::string error;
        ASSERT_TRUE(thes::WriteLexiconFile(SmallLexicon(), lexiconPath.string(), error)) << error;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    void SetUp() override { Load(m); }
    void TearDown() override {
        // A test that unloads the module itself must set the handle to null, or it would be freed
        // twice here.
        if (m.handle != nullptr) FreeLibrary(m.handle);
    }

    // If init fails, the failure is recorded and whatever handle the call left, initially null, is
    // returned, so callers that dereference it should check first.
    SessionHandle Init() {
        SessionHandle session = nullptr;
        const InitInfo init{0x03000000};
        EXPECT_EQ(m.init(&session, &init), StatusOk);
        return session;
    }

    struct Answer {
        StatusCode status;
        std::vector<std::wstring> texts;
        std::vector<uint32_t> codes;
    };
    Answer Check(SessionHandle session, int32_t mode, const std::wstring& word,
                 int32_t senseIndex = 0) {
        // The nonzero filler means that a zero terminator found below came from the module.
        std::vector<wchar_t> text(256, 0xAAAA);
        std::vector<uint32_t> codes(16, 0xAAAA);
        const void* pointers[1] = {&word};
        const QueryRecord query{word.c_str(), pointers, static_cast<int32_t>(word.size()), 1,
                                senseIndex};
        ResultRecord result{text.data(), codes.data(), 0, 256, 16, 0, -1, -1};
        Answer answer{m.check(session, mode, &query, &result), {}, {}};
        size_t at = 0;
        // Each text is read up to its zero and at then steps past it: "huge" moves it from 0 to 5
        // and "small" to 11. Codes are paired with texts by position.
        for (int32_t k = 0; k < result.codeCount; ++k) {
            answer.texts.emplace_back(&text[at]);
            at += answer.texts.back().size() + 1;
            answer.codes.push_back(codes[static_cast<size_t>(k)]);
        }
        // A successful answer closes with two more zeros after the last item's own, and textUsed
        // counts them: for "huge" and "small" that is 11 + 2 = 13.
        if (answer.status == StatusOk) {
            EXPECT_EQ(static_cast<size_t>(result.textUsed), at + 2);
            EXPECT_EQ(text[at], 0);
            EXPECT_EQ(text[at + 1], 0);
        }
        return answer;
    }

    // Static because the suite-wide set-up and tear-down are static functions; inline allows the
    // definition inside the class.
    static inline std::filesystem::path directory;
    static inline std::filesystem::path lexiconPath;
    Module m;
};

TEST_F(Host, EntryPointsByNameAndByOrdinalAgree) {
    for (const Export& e : kExports) {
        FARPROC byName = GetProcAddress(m.handle, e.name);
        // MAKEINTRESOURCEA passes the ordinal in the place of the name pointer, which
        // GetProcAddress tells apart by its high bits being zero.
        FARPROC byOrdinal = GetProcAddress(m.handle, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, byOrdinal) << e.name << " at ordinal " << e.ordinal;
    }
    // 19 and 29 are the neighbours of the used range, so an export added at either end is noticed.
    for (WORD unused : {WORD{1}, WORD{19}, WORD{29}}) {
        EXPECT_EQ(GetProcAddress(m.handle, MAKEINTRESOURCEA(unused)), nullptr) << unused;
    }
    // 32-bit stdcall functions are decorated with their argument bytes, one pointer making @4.
    // Hosts look up the plain names, so no decorated form may be exported, nor the module's own
    // DllMain.
    for (const char* decorated : {"ThesaurusVersion@4", "_ThesaurusVersion@4", "DllMain"}) {
        EXPECT_EQ(GetProcAddress(m.handle, decorated), nullptr) << decorated;
    }
}

TEST_F(Host, WholeSession) {
    std::vector<wchar_t> copyright(64, 0xAAAA);
    VersionInfo version{copyright.data(), 0, 0, 0, 64, 77};
    ASSERT_EQ(m.version(&version), StatusOk);
    EXPECT_EQ(version.interfaceVersion, 0x03000000u);
    EXPECT_EQ(version.engineVersion, 0x01210000u);
    EXPECT_EQ(version.engineCode, 70u);
    EXPECT_EQ(version.reservedZero, 0u);
    EXPECT_NE(copyright[0], 0);
    // The buffer was filled with nonzero units, so a zero in the last of its 64 places was written
    // by the module.
    EXPECT_EQ(copyright[63], 0);

    SessionHandle session = Init();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->id, 1u) << "a freshly loaded module starts counting at 1";
    // Starts at a nonzero value so that the 0 checked below must have been written by the call,
    // even though it reports StatusNotSupported.
    uint32_t options = 99;
    EXPECT_EQ(m.getOptions(session, 0, &options), StatusNotSupported);
    EXPECT_EQ(options, 0u);
    EXPECT_EQ(m.setOptions(session, 0, 0), StatusNotSupported);

    // The lexicon is opened by a Hebrew name, which the module decodes and opens itself.
    const std::filesystem::path hebrew = directory / (kGadolWide + L".lex");
    ASSERT_TRUE(CopyFileW(lexiconPath.c_str(), hebrew.c_str(), FALSE));
    // The request keeps a pointer into this string, so the string has to live until openLex
    // returns.
    const std::wstring path = hebrew.wstring();
    const LexiconRequest request{path.c_str(), 0, 4, 1037};
    // 77 matches none of the values expected below, so a field that openLex left untouched would
    // show.
    LexiconInfo info{nullptr, nullptr, 0, 77, 77, 0};
    ASSERT_EQ(m.openLex(session, &request, &info), StatusOk);
    ASSERT_NE(info.lexicon, nullptr);
    EXPECT_EQ(info.reservedZero, 0u);
    EXPECT_EQ(info.reservedOne, 1u);
    EXPECT_EQ(info.language, 1037);

    Answer senses = Check(session, LookupSenses, L"big");
    EXPECT_EQ(senses.status, StatusOk);
    EXPECT_EQ(senses.texts, (std::vector<std::wstring>{L"large"}));
    EXPECT_EQ(senses.codes, (std::vector<uint32_t>{1}));
    Answer words = Check(session, LookupSynonyms, L"big", 0);
    EXPECT_EQ(words.status, StatusOk);
    EXPECT_EQ(words.texts, (std::vector<std::wstring>{L"huge", L"small"}));
    // These are the relation bytes of the links of "big", handed through unchanged; the sense
    // query above returns the entry's own code instead.
    EXPECT_EQ(words.codes, (std::vector<uint32_t>{128, 130}));

    // Hebrew, with a point and a digit that the lookup drops; the word equal to the sense is
    // left out of the word list.
    Answer hebrewSenses = Check(session, LookupSenses, L"\u05D2\u05B8\u05D3\u05D5\u05DC1");
    EXPECT_EQ(hebrewSenses.status, StatusOk);
    EXPECT_EQ(hebrewSenses.texts, (std::vector<std::wstring>{L"\u05E8\u05D1"}));
    Answer hebrewWords = Check(session, LookupSynonyms, kGadolWide, 0);
    EXPECT_EQ(hebrewWords.status, StatusOk);
    EXPECT_EQ(hebrewWords.texts, (std::vector<std::wstring>{L"\u05E2\u05E0\u05E7"}));
    EXPECT_EQ(Check(session, LookupSenses, L"absent").status, StatusNotFound);

    // Relation codes returned by a lookup can be passed on as string numbers, as with 128 and 130
    // here.
    EXPECT_EQ(std::wstring(m.getString(0, 128)), L"\u05E0\u05E8\u05D3\u05E4\u05D5\u05EA");
    EXPECT_EQ(std::wstring(m.getString(0, 130)), L"\u05D4\u05D9\u05E4\u05DA");
    EXPECT_EQ(std::wstring(m.getString(0, 65)), L"Related Words");
    // A number without a text gives an empty string, not null; building a wstring from null would
    // be undefined.
    EXPECT_EQ(std::wstring(m.getString(0, 131)), L"");

    EXPECT_EQ(m.closeLex(session, info.lexicon, 0), StatusOk);
    // Closing the lexicon leaves the session alive: lookups now fail with StatusModuleError, yet
    // terminate still succeeds.
    EXPECT_EQ(Check(session, LookupSenses, L"big").status, StatusModuleError);
    EXPECT_EQ(m.terminate(session, 0), StatusOk);
}

// Pages of the host that the module must not fault on: one without access, one read-only.
struct HostPages {
    HostPages() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size = info.dwPageSize;
        base = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, 2 * size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        // Only the second page loses its access, so an object can be placed across the boundary,
        // with its beginning readable and its end not.
        VirtualProtect(base + size, size, PAGE_NOACCESS, &old);
    }
    ~HostPages() { VirtualFree(base, 0, MEM_RELEASE); }
    HostPages(const HostPages&) = delete;
    HostPages& operator=(const HostPages&) = delete;
    // Called after the test has placed its object, since nothing can be written to the page from
    // then on.
    void makeReadOnly() {
        DWORD old = 0;
        VirtualProtect(base, size, PAGE_READONLY, &old);
    }
    uint8_t* base = nullptr;
    size_t size = 0;
};

TEST_F(Host, BadHostMemoryIsRefusedNotFatal) {
    HostPages pages;
    void* unreadable = pages.base + pages.size;
    EXPECT_EQ(m.version(static_cast<VersionInfo*>(unreadable)), StatusModuleError);
    SessionHandle* handlePlace = static_cast<SessionHandle*>(unreadable);
    const InitInfo init{0x03000000};
    EXPECT_EQ(m.init(handlePlace, &init), StatusModuleError);
    // An unreadable session handle is reported as an invalid session, unlike the bad output
    // pointers above, which give StatusModuleError.
    EXPECT_EQ(m.terminate(static_cast<SessionHandle>(unreadable), 0), StatusInvalidSession);

    // A VersionInfo that can be read but not written, and one that ends at the unreadable page.
    auto* readOnly = reinterpret_cast<VersionInfo*>(pages.base);
    *readOnly = VersionInfo{nullptr, 0, 0, 0, 0, 0};
    // Only the first 8 bytes of this VersionInfo lie in the accessible page, so a probe of its
    // start alone would pass; the whole structure has to be checked.
    auto* atEdge = reinterpret_cast<VersionInfo*>(pages.base + pages.size - 8);
    std::memset(atEdge, 0, 8);
    // Called while the first page is still writable, so the refusal comes from the structure's end
    // and not from its protection.
    EXPECT_EQ(m.version(atEdge), StatusModuleError);
    pages.makeReadOnly();
    EXPECT_EQ(m.version(readOnly), StatusModuleError);
    // The page can still be read, which lets the test confirm that the refused call changed
    // nothing.
    EXPECT_EQ(readOnly->interfaceVersion, 0u);
}

// Unloading must leave no exception handler of the module behind: one that pointed into the
// unloaded module would end the process at the next exception raised anywhere.
LONG CALLBACK TakeOwnException(EXCEPTION_POINTERS* exception) {
    // Only the test's own code is resumed; every other exception goes on to the next handler, so
    // real faults are not hidden.
    return exception->ExceptionRecord->ExceptionCode == 0xE0004321 ? EXCEPTION_CONTINUE_EXECUTION
                                                                   : EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(Host, UnloadLeavesNothingActive) {
    HostPages pages;
    EXPECT_EQ(m.version(reinterpret_cast<VersionInfo*>(pages.base + pages.size)),
              StatusModuleError); // the probe has faulted, so its handler is installed
    SessionHandle session = Init();
    EXPECT_EQ(session->id, 1u);
    ASSERT_TRUE(FreeLibrary(m.handle));
    // Cleared at once, so TearDown does not free the module again if a later assertion ends the
    // test.
    m.handle = nullptr;
    // FreeLibrary only drops one reference. If another kept the module loaded, its handlers would
    // still point to valid code and the rest of the test would prove nothing.
    ASSERT_EQ(GetModuleHandleW(ModulePath().c_str()), nullptr) << "the module is still loaded";

    // The first argument 0 puts this handler last, so one left behind by the module would be
    // called before it.
    void* mine = AddVectoredExceptionHandler(0, TakeOwnException);
    ASSERT_NE(mine, nullptr);
    // Flags of 0 make the exception continuable, so the handler can resume right after this call.
    // Reaching the next line is the proof that no stale handler was called.
    RaiseException(0xE0004321, 0, 0, nullptr);
    RemoveVectoredExceptionHandler(mine);

    // Loaded again, the module starts from zero.
    Load(m);
    session = Init();
    EXPECT_EQ(session->id, 1u);
    // The probe has to catch a fault again here, which shows that the second load installs its
    // handler anew.
    EXPECT_EQ(m.version(reinterpret_cast<VersionInfo*>(pages.base + pages.size)),
              StatusModuleError);
    EXPECT_EQ(m.terminate(session, 0), StatusOk);
}

} // namespace
