// Shared test support: UTF-16 helpers, guarded pages, temporary files, fixture lexicons and a
// host session, used by every test file.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "lexicon/lexicon.h"
#include "platform/platform.h"
#include "thes/module.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace thes::test {

// Copies unit by unit up to the first zero, so a surrogate pair in the literal passes through as
// its two units and an embedded U+0000 ends the result early.
WString W(const char16_t* text) {
    WString out;
    for (; *text; ++text) out.push_back(static_cast<ThesUnit>(*text));
    return out;
}

// Expects well-formed UTF-8 and does not validate it. For the bytes D7 92 the lead gives 0x17 and
// one extra byte, and (0x17 << 6) | 0x12 is U+05D2.
WString FromUtf8(const std::string& text) {
    WString out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else
            cp = c & 0x07, extra = 3;
        ++i;
        // The size check keeps a sequence cut off at the end of the text from reading past it; the
        // bits gathered so far are still emitted as a unit.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Code points above the BMP become a surrogate pair. U+1F600 leaves 0xF600, whose upper
        // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<ThesUnit>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<ThesUnit>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<ThesUnit>(cp));
        }
    }
    return out;
}

std::string Cp1255(const std::string& utf8) {
    std::string out;
    for (ThesUnit unit : FromUtf8(utf8)) {
        int byte = platform::EncodeCp1255(static_cast<uint16_t>(unit));
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with
        // a result. The loop goes on and still appends one byte per unit.
        EXPECT_GE(byte, 0) << "no code page 1255 byte for U+" << std::hex << uint32_t(unit);
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

#ifdef _WIN32
static DWORD Protection(Access access) {
    switch (access) {
    case Access::None:
        return PAGE_NOACCESS;
    case Access::ReadOnly:
        return PAGE_READONLY;
    default:
        return PAGE_READWRITE;
    }
}
// Both pages come from one allocation, which makes them adjacent, and start out writable; the
// chosen protections are applied afterwards, page by page.
GuardedPages::GuardedPages(Access firstPage, Access secondPage) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize = info.dwPageSize;
    base = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, 2 * pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // The old protection is not used, but VirtualProtect fails without a place to store it.
    DWORD old;
    VirtualProtect(base + pageSize, pageSize, Protection(secondPage), &old);
    VirtualProtect(base, pageSize, Protection(firstPage), &old);
}
GuardedPages::~GuardedPages() {
    // MEM_RELEASE needs the original base address and a size of 0, and frees both pages together.
    VirtualFree(base, 0, MEM_RELEASE);
}
// Lets a test fill the first page while it is writable and take the access away afterwards.
void GuardedPages::protectFirst(Access access) {
    DWORD old;
    VirtualProtect(base, pageSize, Protection(access), &old);
}
#else
static int Protection(Access access) {
    switch (access) {
    case Access::None:
        return PROT_NONE;
    case Access::ReadOnly:
        return PROT_READ;
    default:
        return PROT_READ | PROT_WRITE;
    }
}
GuardedPages::GuardedPages(Access firstPage, Access secondPage) {
    pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped =
        mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null. Returning here leaves base null, which is
    // how the destructor knows that there is nothing to unmap.
    if (mapped == MAP_FAILED) {
        ADD_FAILURE() << "mmap failed";
        return;
    }
    base = static_cast<uint8_t*>(mapped);
    mprotect(base + pageSize, pageSize, Protection(secondPage));
    mprotect(base, pageSize, Protection(firstPage));
}
GuardedPages::~GuardedPages() {
    if (base) munmap(base, 2 * pageSize);
}
void GuardedPages::protectFirst(Access access) {
    mprotect(base, pageSize, Protection(access));
}
#endif

#ifdef _WIN32
// The tests' narrow paths are UTF-8 on Windows too; the standard library would take each byte of
// a narrow path for a character of its own there, so the paths go through UTF-8 explicitly.
std::filesystem::path NativePath(const std::string& utf8) {
    // The path constructor treats char8_t text as UTF-8, so the bytes are copied unchanged into a
    // u8string first.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
static std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}
#else
std::filesystem::path NativePath(const std::string& path) {
    return std::filesystem::path(path);
}
static std::string Utf8Path(const std::filesystem::path& path) {
    return path.string();
}
#endif

TempDir::TempDir() {
    // Two random numbers keep test processes running side by side apart; create_directories would
    // accept an existing directory without complaint.
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() /
               ("thes-test-" + std::to_string(device()) + "-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    path = Utf8Path(dir);
}
TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw on file system errors, which matters in a
    // destructor. What cannot be deleted is left behind.
    std::filesystem::remove_all(NativePath(path), ignored);
}
std::string TempDir::file(const std::string& name) const {
    // Only builds the path and creates nothing. Both parts are converted before joining, so names
    // outside ASCII survive on Windows.
    return Utf8Path(NativePath(path) / NativePath(name));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps a 0x0A byte from becoming CR LF on Windows, and trunc replaces earlier
    // contents. An empty vector gives an empty file.
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFixture(const std::string& path, const LexiconImage& image) {
    std::string error;
    // A fatal assertion leaves only this function; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_TRUE(WriteLexiconFile(image, path, error)) << error;
}

LoadedLexicon::LoadedLexicon(const LexiconImage& image) {
    const std::string path = dir.file("fixture.lex");
    WriteFixture(path, image);
    // The result is stored, not asserted, so a test can also load an image that it expects to be
    // refused.
    loaded = LoadLexicon(path.c_str());
}

LoadedLexicon::~LoadedLexicon() {
    // The destructor body runs before the member dir is destroyed, so the lexicon is unloaded
    // before its file is deleted.
    UnloadLexicon();
}

void ResetModule() {
    ResetModuleForTesting();
}

HostSession::HostSession(const std::string& lexiconPath) {
    InitInfo init{0x03000000};
    EXPECT_EQ(ThesaurusInit(&session, &init), StatusOk);
    // The request holds only a pointer into this string, so the string must outlive the open call.
    WString path = FromUtf8(lexiconPath);
    LexiconRequest request{path.c_str(), 0, 4, 1037};
    LexiconInfo info{};
    openStatus = ThesaurusOpenLex(session, &request, &info);
    EXPECT_EQ(openStatus, StatusOk);
    lexicon = info.lexicon;
}

HostSession::~HostSession() {
    // The lexicon is closed only if it was opened, and before terminate, because closing needs the
    // session.
    if (openStatus == StatusOk) {
        EXPECT_EQ(ThesaurusCloseLex(session, lexicon, 0), StatusOk);
    }
    EXPECT_EQ(ThesaurusTerminate(session, 0), StatusOk);
}

Answer Check(SessionHandle session, int32_t mode, const WString& word, int32_t senseIndex,
             int32_t textCapacity, int32_t codeCapacity) {
    // A capacity of zero or less still allocates one element, so the engine gets a real buffer
    // together with the unchanged capacity. The nonzero filler means that any zero found later was
    // written by the engine.
    std::vector<ThesUnit> text(static_cast<size_t>(textCapacity > 0 ? textCapacity : 1), 0xAAAA);
    std::vector<uint32_t> codes(static_cast<size_t>(codeCapacity > 0 ? codeCapacity : 1), 0xAAAA);
    const void* pointers[1] = {&text};
    QueryRecord query{word.c_str(), pointers, static_cast<int32_t>(word.size()), 1, senseIndex};
    ResultRecord result{text.data(), codes.data(), 0, textCapacity, codeCapacity, 0, -1, -1};
    Answer answer;
    answer.status = ThesaurusCheck(session, mode, &query, &result);
    answer.textUsed = result.textUsed;
    answer.codeCount = result.codeCount;
    // With no items there is nothing to decode, but the raw counts have already been copied for
    // the test to check.
    if (result.codeCount > 0 && result.textUsed > 0) {
        size_t pos = 0;
        // Item k ends with a zero and belongs to codes[k]. For "huge" and "small", pos moves from
        // 0 to 5 to 11, and the code count then ends the loop before the closing zeros are taken
        // for empty items.
        for (int32_t k = 0; k < result.codeCount && pos < static_cast<size_t>(result.textUsed);
             ++k) {
            WString item;
            while (pos < static_cast<size_t>(result.textUsed) && text[pos] != 0)
                item.push_back(text[pos++]);
            ++pos;
            answer.texts.push_back(item);
            answer.codes.push_back(codes[static_cast<size_t>(k)]);
        }
    }
    return answer;
}

} // namespace thes::test

namespace thes::test {

// The sort key is the text without its hyphens, so "re-do" and "redo" share a key and are told
// apart only by the full text.
static std::string KeyOf(const std::string& text) {
    std::string key;
    for (char c : text) {
        if (c != '-') key.push_back(c);
    }
    return key;
}

LexiconImage BuildLexicon(const std::vector<FixtureSense>& senses,
                          const std::vector<std::string>& notes,
                          const std::vector<std::string>& styles) {
    // One row per entry: the sense it comes from (or -1 for a word that is no headword).
    struct Row {
        std::string text;
        int sense;
    };
    std::vector<Row> rows;
    // Headwords go in first, so a listed word that is also a headword is found by known() and gets
    // no second row without a sense. A headword given twice keeps one row per sense.
    for (size_t s = 0; s < senses.size(); ++s) rows.push_back({senses[s].headword, int(s)});
    auto known = [&](const std::string& text) {
        for (const Row& row : rows) {
            if (row.text == text) return true;
        }
        return false;
    };
    for (const FixtureSense& sense : senses) {
        if (!known(sense.senseWord)) rows.push_back({sense.senseWord, -1});
        for (const FixtureWord& word : sense.words) {
            if (!known(word.text)) rows.push_back({word.text, -1});
        }
    }
    // Bytes are compared unsigned because Hebrew letters in code page 1255 lie above 0x7F. As a
    // signed char, 0xE2 is -30 and would sort before "a".
    auto unsignedLess = [](const std::string& x, const std::string& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](char p, char q) { return uint8_t(p) < uint8_t(q); });
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
        std::string kx = KeyOf(x.text), ky = KeyOf(y.text);
        // Entries with equal keys fall back to the full text: "re-do" comes before "redo", since
        // the hyphen 0x2D is below "d".
        if (kx != ky) return unsignedLess(kx, ky);
        return unsignedLess(x.text, y.text);
    });
    // Inserted only after sorting, which moves every other row up by one. Indices are row
    // positions, so none may be resolved before this point.
    rows.insert(rows.begin(), Row{"", -1});
    // The search skips entry 0 and returns the first match, so for a repeated headword it gives
    // the first of its rows.
    auto indexOf = [&](const std::string& text) {
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].text == text) return static_cast<uint16_t>(i);
        }
        ADD_FAILURE() << "no entry " << text;
        return uint16_t{0};
    };
    LexiconImage image;
    for (const Row& row : rows) {
        WriterEntry entry;
        entry.text = row.text;
        // A row without a sense keeps the default values of WriterEntry.
        if (row.sense >= 0) {
            const FixtureSense& sense = senses[static_cast<size_t>(row.sense)];
            entry.code = sense.code;
            entry.senseWord = indexOf(sense.senseWord);
            entry.linkCount = static_cast<uint8_t>(sense.words.size());
            // Taken before this entry's links are appended, so they form one run from firstLink.
            // If the first headword has two words, its run starts at 0 and the next one's at 2.
            entry.firstLink = static_cast<int32_t>(image.links.size());
            for (const FixtureWord& word : sense.words) {
                image.links.push_back({indexOf(word.text), word.relation, word.note, word.style});
            }
        }
        image.entries.push_back(entry);
    }
    image.notes = notes;
    image.styles = styles;
    return image;
}

} // namespace thes::test
