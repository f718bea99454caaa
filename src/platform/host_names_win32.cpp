#include "platform/host_names_win32.h"

#include "platform/cp437.h"
#include "platform/dos_errors.h"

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

}  // namespace platform
