// The thes command's entry point proper. main calls it; on Windows thes.exe's wmain
// (console_win32.cpp) does, with the UTF-16 command line converted to UTF-8.
#pragma once

int ThesMain(int argc, char** argv);

#ifdef _WIN32
// Whether the file descriptor writes to a console, also where thes.exe relays it there.
int IsConsoleStream(int descriptor);
#endif
