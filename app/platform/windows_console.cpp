// On Windows, kestrin.exe and kestrin-run.exe write the very bytes they write on Linux: the C
// runtime would otherwise turn every "\n" on standard output and standard error into "\r\n".
// The console is switched to UTF-8, the code page the whole program uses (see kestrin.manifest),
// so file names outside ASCII show as they are.
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Runs before main, so no byte is ever written in text mode.
[[maybe_unused]] const bool binaryStandardStreams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    return true;
}();

} // namespace
