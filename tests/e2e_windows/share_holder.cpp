// A second process that holds files open, as a board's programs do, for the
// sharing tests of the Windows build:
//
//   tq_share_holder ACCESS SHARE FILE...
//
// ACCESS is r, w or rw (GENERIC_READ, GENERIC_WRITE, both), SHARE is none, r,
// w or rw (the FILE_SHARE_READ / FILE_SHARE_WRITE flags given to others).
// It opens every FILE (which must exist) with plain Win32 calls, writes
// "held" and a line end to its standard output, and keeps the files open
// until its standard input ends. A file it cannot open ends it at once with
// exit code 1 and "error CODE FILE".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Flags(const char* text, DWORD read, DWORD write, DWORD& flags) {
    if (std::strcmp(text, "none") == 0)
        flags = 0;
    else if (std::strcmp(text, "r") == 0)
        flags = read;
    else if (std::strcmp(text, "w") == 0)
        flags = write;
    else if (std::strcmp(text, "rw") == 0)
        flags = read | write;
    else
        return false;
    return true;
}

std::wstring Widen(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    DWORD access;
    DWORD share;
    if (argc < 4 || !Flags(argv[1], GENERIC_READ, GENERIC_WRITE, access) || access == 0 ||
        !Flags(argv[2], FILE_SHARE_READ, FILE_SHARE_WRITE, share)) {
        std::fputs("usage: tq_share_holder r|w|rw none|r|w|rw FILE...\n", stderr);
        return 2;
    }
    std::vector<HANDLE> held;
    for (int i = 3; i < argc; ++i) {
        const HANDLE file =
            CreateFileW(Widen(argv[i]).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("error %lu %s\n", GetLastError(), argv[i]);
            return 1;
        }
        held.push_back(file);
    }
    std::printf("held\n");
    std::fflush(stdout);
    char rest[64];
    DWORD n;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), rest, sizeof rest, &n, nullptr) && n > 0) {
    }
    for (HANDLE file : held) CloseHandle(file);
    return 0;
}
