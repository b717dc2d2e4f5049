/* A host program as a C developer builds it against the installed engine, with pkg-config: it
 * opens the lexicon named by its first argument through the engine's entry points, looks its
 * second argument up and prints the first sense of the word, in UTF-8. Exit 0 found, 1 not. */
#include <stdio.h>
#include <string.h>
#include <thesaurus.h>

/* UTF-8 to UTF-16 for the letters of the Basic Multilingual Plane; 0 if it does not fit. */
static size_t FromUtf8(const char* text, ThesUnit* out, size_t capacity) {
    const unsigned char* in = (const unsigned char*)text;
    size_t n = 0;
    while (*in && n + 1 < capacity) {
        if (*in < 0x80) {
            out[n++] = *in++;
        } else if ((*in & 0xE0) == 0xC0 && in[1]) {
            out[n++] = (ThesUnit)(((in[0] & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if ((*in & 0xF0) == 0xE0 && in[1] && in[2]) {
            out[n++] = (ThesUnit)(((in[0] & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        } else {
            return 0;
        }
    }
    out[n] = 0;
    return *in ? 0 : n;
}

static void PrintUtf8(const ThesUnit* text) {
    for (; *text; ++text) {
        if (*text < 0x80) {
            putchar(*text);
        } else if (*text < 0x800) {
            putchar(0xC0 | (*text >> 6));
            putchar(0x80 | (*text & 0x3F));
        } else {
            putchar(0xE0 | (*text >> 12));
            putchar(0x80 | ((*text >> 6) & 0x3F));
            putchar(0x80 | (*text & 0x3F));
        }
    }
    putchar('\n');
}

int main(int argc, char** argv) {
    ThesUnit path[4096], word[256], text[8192];
    uint32_t codes[512];
    if (argc != 3) {
        fprintf(stderr, "usage: %s LEXICON WORD\n", argv[0]);
        return 2;
    }
    size_t length = FromUtf8(argv[2], word, 256);
    if (!FromUtf8(argv[1], path, 4096) || !length) {
        fprintf(stderr, "%s: arguments must be UTF-8 of at most 4095 and 255 letters\n", argv[0]);
        return 2;
    }

    SessionHandle session;
    InitInfo init = {0x03000000};
    StatusCode status = ThesaurusInit(&session, &init);
    if (status != StatusOk) {
        fprintf(stderr, "ThesaurusInit: status %u\n", status);
        return 2;
    }
    LexiconRequest request = {path, 0, 4, 1037};
    LexiconInfo info = {0};
    status = ThesaurusOpenLex(session, &request, &info);
    if (status != StatusOk) {
        fprintf(stderr, "ThesaurusOpenLex %s: status %u\n", argv[1], status);
        ThesaurusTerminate(session, 0);
        return 2;
    }
    const void* pointers[1] = {word};
    QueryRecord query = {word, pointers, (int32_t)length, 1, 0};
    ResultRecord result = {text, codes, 0, 8192, 512, 0, 0, 0};
    status = ThesaurusCheck(session, LookupSenses, &query, &result);
    if (status == StatusOk && result.codeCount > 0)
        PrintUtf8(text);
    else
        fprintf(stderr, "%s: status %u\n", argv[2], status);
    ThesaurusCloseLex(session, info.lexicon, 0);
    ThesaurusTerminate(session, 0);
    return status == StatusOk ? 0 : 1;
}
