#include "platform/host_names_win32.h"

#include <windows.h>

#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/host_files.h"

namespace platform {

uint16_t DosNameToWide(const char* dosName, std::wstring& hostName) {
    hostName.clear();
    if (dosName[0] == '\0') return DosFileNotFound;
    for (const char* p = dosName; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte == '/') {
            hostName.push_back(L'\\');
        } else if (byte < 0x80) {
            hostName.push_back(static_cast<wchar_t>(byte));
        } else {
            // Every CP437 character above 127 lies in the Basic Multilingual
            // Plane: one UTF-16 unit.
            hostName.push_back(static_cast<wchar_t>(Cp437ToUnicode(byte)));
        }
    }
    return DosOk;
}

uint16_t HostPathToWide(const char* hostPath, std::wstring& hostName) {
    hostName.clear();
    if (hostPath[0] == '\0') return DosFileNotFound;
    const int length = MultiByteToWideChar(CP_ACP, 0, hostPath, -1, nullptr, 0);
    if (length <= 0) return DosErrorFromHost(static_cast<int>(GetLastError()), HostDirection::Other);
    hostName.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, hostPath, -1, hostName.data(), length);
    hostName.pop_back();  // the terminating zero
    return DosOk;
}

// Windows itself applies the DOS name rules that matter here (either
// separator, names matched regardless of case), so the DOS name is only put
// into the host's characters and joined to the directory.
uint16_t DosNameInHostDirectory(std::string_view hostDirectory, const char* dosName, std::string& hostPath) {
    hostPath.clear();
    std::wstring wide;
    if (const uint16_t code = DosNameToWide(dosName, wide)) return code;
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), name.data(), length, nullptr, nullptr);
    hostPath = HostPathIn(hostDirectory, name);
    return DosOk;
}

}  // namespace platform
