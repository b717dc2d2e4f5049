// A host program built with find_package(thesaurus CONFIG): looks its argument up in the
// installed bundled lexicon and prints every sense of the word, one a line, in UTF-8.
// Exit 0 found, 1 not found, 2 error.
#include <cstdio>
#include <string>
#include <vector>

#include <thesaurus.h>

namespace {

std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : 2;
        // The lead byte gives 7, 5 or 4 bits of the unit, and each further byte shifts in six
        // more. For ו, bytes D7 95: 0xD7 & 0x1F is 0x17, and 0x17 << 6 | 0x15 is 0x05D5.
        char16_t unit = extra == 0 ? c : extra == 1 ? c & 0x1F : c & 0x0F;
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            unit = static_cast<char16_t>((unit << 6) | (text[i + k] & 0x3F));
        out.push_back(unit);
        i += extra + 1;
    }
    return out;
}

std::string Utf8(const ThesUnit* text) {
    std::string out;
    for (; *text; ++text) {
        const unsigned unit = *text;
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Shifts bind tighter than |, so for 0x05D5 this gives 0xC0 | 0x17 = 0xD7, and the
            // next line gives 0x80 | 0x15 = 0x95.
            out += static_cast<char>(0xC0 | unit >> 6);
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | unit >> 12);
            out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WORD\n", argv[0]);
        return 2;
    }
    // Both strings stay named locals because the request and the query hold bare pointers into
    // them.
    const std::u16string path = Utf16(BUNDLED_LEXICON);
    const std::u16string word = Utf16(argv[1]);
    SessionHandle session = nullptr;
    const InitInfo init{0x03000000};
    if (ThesaurusInit(&session, &init) != StatusOk) return 2;
    const LexiconRequest request{reinterpret_cast<const ThesUnit*>(path.c_str()), 0, 4, 1037};
    LexiconInfo info{};
    if (ThesaurusOpenLex(session, &request, &info) != StatusOk) {
        std::fprintf(stderr, "cannot open %s\n", BUNDLED_LEXICON);
        // From here on a session exists, so every way out has to end it; the failed ThesaurusInit
        // above left none.
        ThesaurusTerminate(session, 0);
        return 2;
    }
    const auto* units = reinterpret_cast<const ThesUnit*>(word.c_str());
    const void* pointers[] = {units};
    // The length leaves out the terminator, and the sense index of 0 plays no part in
    // LookupSenses.
    const QueryRecord query{units, pointers, static_cast<int32_t>(word.size()), 1, 0};
    std::vector<ThesUnit> text(8192);
    std::vector<uint32_t> codes(512);
    ResultRecord result{text.data(),
                        codes.data(),
                        0,
                        static_cast<int32_t>(text.size()),
                        static_cast<int32_t>(codes.size()),
                        0,
                        0,
                        0};
    const StatusCode status = ThesaurusCheck(session, LookupSenses, &query, &result);
    if (status == StatusOk) {
        // The texts lie back to back, so senses "ab" and "c" are stored as a b 0 c 0 0 0 and the
        // second starts at unit 3. The walk is bounded by codeCount and does not look for the two
        // closing zero units.
        const ThesUnit* item = text.data();
        for (int32_t k = 0; k < result.codeCount; ++k) {
            const std::string sense = Utf8(item);
            std::printf("%s\n", sense.c_str());
            while (*item) ++item;
            ++item;
        }
    }
    ThesaurusCloseLex(session, info.lexicon, 0);
    ThesaurusTerminate(session, 0);
    // Exit 1 is kept for a word the lexicon lacks; any other failure of the lookup, such as a
    // buffer too small, exits with 2.
    return status == StatusOk ? 0 : status == StatusNotFound ? 1 : 2;
}
