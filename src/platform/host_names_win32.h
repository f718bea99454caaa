// DOS names on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Turns a zero-terminated CP437 DOS name into the Windows name that
/// CreateFileW takes: characters above 127 become their Unicode characters,
/// "/" becomes "\". DOS names are Windows names, so drive letters,
/// directories and device names keep their meaning, and Windows matches
/// names regardless of case itself. An empty name gives file not found.
/// Returns 0 and the name, or a DOS error code.
uint16_t DosNameToWide(const char* dosName, std::wstring& hostName);

/// Turns a host path, in the process's ANSI code page as the C runtime hands
/// arguments on, into the Windows name that CreateFileW takes, unchanged
/// otherwise. An empty path gives file not found. Returns 0 and the name, or
/// a DOS error code.
uint16_t HostPathToWide(const char* hostPath, std::wstring& hostName);

}  // namespace platform
