// thes.exe's entry point: the command line is taken in UTF-16, so that Hebrew file names and words
// arrive whole, and handed on as UTF-8. Output is UTF-8 everywhere: a console is switched to the
// UTF-8 code page while thes runs, and words typed at a console are read in UTF-16.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "main.h"
#include "text.h"

namespace {

UINT originalOutputCodePage = 0;

void RestoreConsoleCodePage() {
    if (originalOutputCodePage != 0) SetConsoleOutputCP(originalOutputCodePage);
}

BOOL WINAPI RestoreOnInterrupt(DWORD) {
    RestoreConsoleCodePage();
    return FALSE; // the default handler ends the process
}

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// What is typed at the console, read in UTF-16 (a narrow read in the UTF-8 code page loses every
// character beyond ASCII on many versions of Windows) and handed on as UTF-8. A line that starts
// with Ctrl+Z ends the input, as elsewhere on Windows.
class ConsoleInput : public std::streambuf {
  public:
    explicit ConsoleInput(HANDLE console) : console_(console) {}

  protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (ended_) return traits_type::eof();
            wchar_t units[1024];
            DWORD read = 0;
            if (ReadConsoleW(console_, units, 1024, &read, nullptr) == 0 || read == 0) {
                return traits_type::eof();
            }
            std::u16string text(pending_);
            pending_.clear();
            text.append(units, units + read);
            if (atLineStart_ && text.front() == 0x1A) {
                ended_ = true;
                return traits_type::eof();
            }
            // A surrogate pair split between two reads waits for its second half.
            if (text.back() >= 0xD800 && text.back() < 0xDC00) {
                pending_ = text.back();
                text.pop_back();
            }
            if (!text.empty()) atLineStart_ = text.back() == u'\n';
            buffer_ = thes::tools::Utf16ToUtf8(text);
            setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        }
        return traits_type::to_int_type(*gptr());
    }

  private:
    HANDLE console_;
    std::u16string pending_;
    std::string buffer_;
    bool atLineStart_ = true;
    bool ended_ = false;
};

} // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
    if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) {
        const UINT codePage = GetConsoleOutputCP();
        if (codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
            originalOutputCodePage = codePage;
            std::atexit(RestoreConsoleCodePage);
            SetConsoleCtrlHandler(RestoreOnInterrupt, TRUE);
        }
    }
    static ConsoleInput consoleInput(GetStdHandle(STD_INPUT_HANDLE));
    if (IsConsole(STD_INPUT_HANDLE)) std::cin.rdbuf(&consoleInput);

    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k) {
        const std::wstring wide(argv[k]);
        arguments.push_back(thes::tools::Utf16ToUtf8(std::u16string(wide.begin(), wide.end())));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return ThesMain(argc, pointers.data());
}
