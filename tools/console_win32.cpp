// thes.exe's entry point: the command line is taken in UTF-16, so that Hebrew file names and words
// arrive whole, and handed on as UTF-8. Output redirected to a file or pipe is UTF-8 as on other
// systems; output to a console is written to it in UTF-16, and words typed at it are read so.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "main.h"
#include "text.h"

namespace {

using thes::tools::Utf16ToUtf8;
using thes::tools::Utf8ToUtf16;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the start of text are whole UTF-8 sequences: an incomplete sequence at the
// end waits for the rest of its bytes.
size_t WholeSequences(std::string_view text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<uint8_t>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

// Standard output and error, where they are the console, are written to it in UTF-16. The C
// runtime writes a console byte by byte, or through the ANSI code page, either of which garbles
// UTF-8; so the two descriptors are turned into one pipe, and a thread writes what comes through
// it to the console, in the order it was written.
struct ConsoleRelay {
    HANDLE console = nullptr;
    HANDLE pipe = nullptr; // the reading end
    HANDLE thread = nullptr;
    std::vector<int> descriptors; // those that write into the pipe
};

ConsoleRelay relay;

void WriteToConsole(HANDLE console, std::string_view text) {
    std::u16string wide;
    Utf8ToUtf16(text, wide);
    DWORD written = 0;
    for (size_t at = 0; at < wide.size(); at += written) {
        const DWORD units = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
        if (!WriteConsoleW(console, wide.data() + at, units, &written, nullptr) || written == 0)
            return;
    }
}

DWORD WINAPI Relay(void*) {
    std::string pending;
    char bytes[4096];
    DWORD read = 0;
    while (ReadFile(relay.pipe, bytes, sizeof bytes, &read, nullptr) && read > 0) {
        pending.append(bytes, read);
        const size_t whole = WholeSequences(pending);
        WriteToConsole(relay.console, std::string_view(pending).substr(0, whole));
        pending.erase(0, whole);
    }
    WriteToConsole(relay.console, pending);
    return 0;
}

bool StartRelay() {
    struct Stream {
        int descriptor;
        DWORD which;
    };
    std::vector<Stream> consoles;
    for (const Stream stream : {Stream{1, STD_OUTPUT_HANDLE}, Stream{2, STD_ERROR_HANDLE}}) {
        if (IsConsole(GetStdHandle(stream.which))) consoles.push_back(stream);
    }
    if (consoles.empty()) return false;
    // A descriptor's own handle is closed when the pipe takes its place: the relay writes through
    // a copy.
    HANDLE console = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(consoles[0].which), GetCurrentProcess(),
                         &console, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, nullptr, 0)) {
        CloseHandle(console);
        return false;
    }
    const int pipeDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writing), _O_TEXT);
    if (pipeDescriptor < 0) {
        CloseHandle(writing);
        CloseHandle(reading);
        CloseHandle(console);
        return false;
    }
    relay.console = console;
    relay.pipe = reading;
    relay.thread = CreateThread(nullptr, 0, Relay, nullptr, 0, nullptr);
    if (relay.thread != nullptr) {
        for (const Stream& stream : consoles) {
            if (_dup2(pipeDescriptor, stream.descriptor) != 0) continue;
            relay.descriptors.push_back(stream.descriptor);
            // For anything that writes to the console handle itself.
            SetStdHandle(stream.which, console);
        }
    }
    _close(pipeDescriptor);
    if (relay.descriptors.empty()) {
        if (relay.thread != nullptr) WaitForSingleObject(relay.thread, INFINITE);
        CloseHandle(reading);
        CloseHandle(console);
        relay = {};
        return false;
    }
    return true;
}

// At exit: what the streams hold goes through the pipe, whose closing ends the thread once it has
// written it all.
void StopRelay() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int descriptor : relay.descriptors) _close(descriptor);
    WaitForSingleObject(relay.thread, INFINITE);
    CloseHandle(relay.thread);
    CloseHandle(relay.pipe);
    relay.descriptors.clear();
}

// What is typed at the console, read in UTF-16 (a narrow read loses every character beyond the
// console's code page) and handed on as UTF-8. A line that starts with Ctrl+Z ends the input, as
// elsewhere on Windows, or with Ctrl+D, as on other systems.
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
            if (atLineStart_ && (text.front() == 0x1A || text.front() == 0x04)) {
                ended_ = true;
                return traits_type::eof();
            }
            // A surrogate pair split between two reads waits for its second half.
            if (text.back() >= 0xD800 && text.back() < 0xDC00) {
                pending_ = text.back();
                text.pop_back();
            }
            if (!text.empty()) atLineStart_ = text.back() == u'\n';
            buffer_ = Utf16ToUtf8(text);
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

int IsConsoleStream(int descriptor) {
    for (int relayed : relay.descriptors) {
        if (relayed == descriptor) return 1;
    }
    return _isatty(descriptor);
}

extern "C" int wmain(int argc, wchar_t** argv) {
    if (StartRelay()) {
        std::atexit(StopRelay);
        // Messages are shown as they are written, as on a console (a pipe's stream is buffered).
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    static ConsoleInput consoleInput(GetStdHandle(STD_INPUT_HANDLE));
    if (IsConsole(GetStdHandle(STD_INPUT_HANDLE))) std::cin.rdbuf(&consoleInput);

    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k) {
        const std::wstring wide(argv[k]);
        arguments.push_back(Utf16ToUtf8(std::u16string(wide.begin(), wide.end())));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return ThesMain(argc, pointers.data());
}
