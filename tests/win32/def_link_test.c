/* A host linked to thesaurus.dll through an import library made from the module's .def file, as
 * the Windows release's README tells host developers (dlltool -k -d thesaurus.def): every one of
 * the nine entry points resolves when the program loads, and a session on the bundled lexicon
 * beside the program answers. Exit code 0 when all went as expected. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "thesaurus.h"

static int failures = 0;

static void Expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

int main(void) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\') --length;
    wcscpy(path + length, L"hebrew.thes");

    VersionInfo version = {0};
    Expect(ThesaurusVersion(&version) == StatusOk, "ThesaurusVersion");
    Expect(version.interfaceVersion == 0x03000000, "interface version 3");
    SessionHandle session = NULL;
    InitInfo init = {version.interfaceVersion};
    Expect(ThesaurusInit(&session, &init) == StatusOk, "ThesaurusInit");
    /* The engine has no options: both say so, and the options read are none. */
    Expect(ThesaurusSetOptions(session, 0, 0) == StatusNotSupported, "ThesaurusSetOptions");
    uint32_t options = 1;
    Expect(ThesaurusGetOptions(session, 0, &options) == StatusNotSupported && options == 0,
           "ThesaurusGetOptions");

    LexiconRequest request = {path, 0, 4, 1037};
    LexiconInfo info = {0};
    Expect(ThesaurusOpenLex(session, &request, &info) == StatusOk, "ThesaurusOpenLex");
    const wchar_t word[] = L"\u05E9\u05DE\u05D7"; /* happy */
    const void* pointers[1] = {word};
    QueryRecord query = {word, pointers, 3, 1, 0};
    wchar_t text[4096];
    uint32_t codes[256];
    ResultRecord result = {text, codes, 0, 4096, 256, 0, 0, 0};
    Expect(ThesaurusCheck(session, LookupSenses, &query, &result) == StatusOk, "senses");
    Expect(result.codeCount > 0, "at least one sense");
    Expect(ThesaurusCheck(session, LookupSynonyms, &query, &result) == StatusOk, "words");
    Expect(result.codeCount > 0 && text[0] != 0, "words of the first sense");
    const ThesUnit* label = ThesaurusGetString(0, (int32_t)codes[0]);
    Expect(label != NULL, "ThesaurusGetString");
    Expect(ThesaurusCloseLex(session, info.lexicon, 0) == StatusOk, "ThesaurusCloseLex");
    Expect(ThesaurusTerminate(session, 0) == StatusOk, "ThesaurusTerminate");
    if (failures == 0) printf("passed\n");
    return failures == 0 ? 0 : 1;
}
