// thes.exe reaches the engine as a host does: thesaurus.dll is loaded with LoadLibraryW from the
// directory of thes.exe when the first entry point is called, and its nine entry points are found
// by name. The functions here stand in for them, so that the lookups are the same code as on
// other systems; thes.exe itself imports only Windows' own DLLs.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "text.h"
#include "thesaurus.h"

namespace {

// Load fills this table once, and the forwarding functions at the end call through it. Each
// pointer type has to repeat the parameters, result and THES_CALL convention of its entry point
// exactly: GetProcAddress gives an untyped address, so the compiler cannot notice a difference.
struct EntryPoints {
    StatusCode(THES_CALL* version)(VersionInfo*);
    StatusCode(THES_CALL* init)(SessionHandle*, const InitInfo*);
    StatusCode(THES_CALL* terminate)(SessionHandle, uint32_t);
    StatusCode(THES_CALL* openLex)(SessionHandle, const LexiconRequest*, LexiconInfo*);
    StatusCode(THES_CALL* closeLex)(SessionHandle, LexiconHandle*, uint32_t);
    StatusCode(THES_CALL* setOptions)(SessionHandle, uint32_t, uint32_t);
    StatusCode(THES_CALL* getOptions)(SessionHandle, uint32_t, uint32_t*);
    StatusCode(THES_CALL* check)(SessionHandle, int32_t, const QueryRecord*, ResultRecord*);
    const ThesUnit*(THES_CALL* getString)(uint32_t, int32_t);
};

// Gives the system's text for an error code with the number after it. When Windows has no text for
// the code, length is 0 and text stays null, so only the number is reported.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the buffer itself and stores its
    // address through this argument, hence the cast of &text to a plain string pointer.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // wchar_t has 16 bits on Windows, so each unit is copied as it is. The copy has to come before
    // LocalFree, which releases the buffer.
    std::u16string wide(text, text + length);
    LocalFree(text);
    // System messages usually end in a full stop and a line break; without them the error number
    // follows on the same line.
    while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u'.'))
        wide.pop_back();
    return thes::tools::Utf16ToUtf8(wide) + " (error " + std::to_string(code) + ")";
}

// Being noreturn, it lets Load and Resolve go on after a failed check without a return of their
// own: nothing behind a call to Fail runs.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "thes: %s\n", message.c_str());
    std::exit(2);
}

template <class F>
void Resolve(HMODULE module, const char* name, const std::string& path, F& entry) {
    // F is deduced from the field, so the address takes the type that EntryPoints declares for it.
    entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (entry == nullptr) Fail(path + " has no entry point " + name + ": not the thesaurus engine");
}

EntryPoints Load() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut, so a
    // length of MAX_PATH means that the directory cannot be relied on.
    if (length == 0 || length == MAX_PATH) Fail("cannot find where thes.exe lies");
    const std::filesystem::path dll =
        std::filesystem::path(std::wstring(self, length)).parent_path() / L"thesaurus.dll";
    const std::string path = thes::tools::PathToUtf8(dll);
    // The full path names the one file to load. The handle is not kept, and nothing calls
    // FreeLibrary, so the addresses in the table stay valid.
    const HMODULE module = LoadLibraryW(dll.c_str());
    if (module == nullptr) {
        Fail("cannot load the engine " + path + ": " + SystemMessage(GetLastError()) +
             "; thesaurus.dll belongs in the directory of thes.exe");
    }
    EntryPoints engine{};
    // The first name that is not found ends the program, so a table that Load returns has no null
    // pointer in it.
    Resolve(module, "ThesaurusVersion", path, engine.version);
    Resolve(module, "ThesaurusInit", path, engine.init);
    Resolve(module, "ThesaurusTerminate", path, engine.terminate);
    Resolve(module, "ThesaurusOpenLex", path, engine.openLex);
    Resolve(module, "ThesaurusCloseLex", path, engine.closeLex);
    Resolve(module, "ThesaurusSetOptions", path, engine.setOptions);
    Resolve(module, "ThesaurusGetOptions", path, engine.getOptions);
    Resolve(module, "ThesaurusCheck", path, engine.check);
    Resolve(module, "ThesaurusGetString", path, engine.getString);
    return engine;
}

// Loaded once, on first use; the module stays loaded until thes.exe ends.
const EntryPoints& Engine() {
    // A local static is initialised by the first call only, and C++ makes other threads wait for
    // it. Later calls just return the table.
    static const EntryPoints engine = Load();
    return engine;
}

} // namespace

// Like the functions below, it passes its arguments on unchanged. A failure to load the engine
// does not come back as a StatusCode: it ends the program inside Load.
StatusCode THES_CALL ThesaurusVersion(VersionInfo* info) {
    return Engine().version(info);
}
StatusCode THES_CALL ThesaurusInit(SessionHandle* handlePlace, const InitInfo* info) {
    return Engine().init(handlePlace, info);
}
StatusCode THES_CALL ThesaurusTerminate(SessionHandle session, uint32_t unused) {
    return Engine().terminate(session, unused);
}
StatusCode THES_CALL ThesaurusOpenLex(SessionHandle session, const LexiconRequest* request,
                                      LexiconInfo* info) {
    return Engine().openLex(session, request, info);
}
StatusCode THES_CALL ThesaurusCloseLex(SessionHandle session, LexiconHandle* lexicon,
                                       uint32_t unused) {
    return Engine().closeLex(session, lexicon, unused);
}
StatusCode THES_CALL ThesaurusSetOptions(SessionHandle session, uint32_t unused1,
                                         uint32_t unused2) {
    return Engine().setOptions(session, unused1, unused2);
}
StatusCode THES_CALL ThesaurusGetOptions(SessionHandle session, uint32_t unused,
                                         uint32_t* options) {
    return Engine().getOptions(session, unused, options);
}
StatusCode THES_CALL ThesaurusCheck(SessionHandle session, int32_t mode, const QueryRecord* query,
                                    ResultRecord* result) {
    return Engine().check(session, mode, query, result);
}
const ThesUnit* THES_CALL ThesaurusGetString(uint32_t unused, int32_t code) {
    return Engine().getString(unused, code);
}
