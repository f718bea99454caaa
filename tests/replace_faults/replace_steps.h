// The replacement of a month file as an import makes it, for the failure
// tests of every host (replace_faults_posix_test.cpp,
// replace_faults_win32_test.cpp): its stamp taken first, the new bytes
// written a line at a time, and the commit only while the file is as it was
// stamped and no other program has it open for writing (where the host can
// tell).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"

namespace replacefaults {

/// Replaces the file at the host path with the bytes, lines ended by LF.
/// Returns the first code that is not 0 (CriticalWriteFault for a short
/// write), the replacement abandoned.
inline uint16_t ReplaceAsAnImportDoes(const std::string& hostPath, const std::string& bytes) {
    platform::ReplacementCheck check;
    uint16_t code = platform::CheckReplacement(hostPath.c_str(), check);
    if (code != platform::DosOk) return code;
    platform::Replacement replacement;
    if ((code = platform::BeginReplacement(hostPath.c_str(), replacement)) != platform::DosOk) return code;
    replacement.checkUnchanged = true;
    replacement.unchanged = check.stamp;
    replacement.waitForWriters = true;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\n', start) + 1;
        const uint32_t count = static_cast<uint32_t>(end - start);
        uint32_t written = 0;
        code = platform::WriteReplacement(replacement, bytes.data() + start, count, written);
        if (code != platform::DosOk || written != count) {
            platform::AbandonReplacement(replacement);
            return code != platform::DosOk ? code : platform::CriticalWriteFault;
        }
        start = end;
    }
    return platform::CommitReplacement(replacement);
}

}  // namespace replacefaults
