// The shared-access text file driver: hooks of the text-stream layer for disk
// files on DOS handles, opening with an explicit access and sharing mode so
// that files the board holds open can still be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_services.h"
#include "runtime/text_file.h"

namespace sharedfile {

/// The staging buffer for a zero-terminated name: every binding and every
/// open puts its name here first.
inline constexpr size_t ZeroNameSize = 66;
extern char ZeroName[ZeroNameSize];

/// How many bytes of ZeroName a binding copies into the record's FileName:
/// room for 64 characters and the terminating zero.
inline constexpr size_t BoundNameBytes = 65;

/// Binds a record to the driver under a name (taken unchanged). Opens
/// nothing; a record that is open must be closed first.
void AssignShared(runtime::TextFileRecord& file, std::string_view name);

/// Copies a text into a buffer of `size` bytes with a zero byte behind it
/// (at most size - 1 characters).
void ToZeroTerminated(std::string_view text, char* buffer, size_t size);

/// The hooks.
uint16_t SharedOpen(runtime::TextFileRecord& file);
uint16_t SharedRead(runtime::TextFileRecord& file);
uint16_t SharedWrite(runtime::TextFileRecord& file);
uint16_t SharedFlush(runtime::TextFileRecord& file);
uint16_t SharedClose(runtime::TextFileRecord& file);

/// Places an append: on the first Ctrl-Z of the file's last 128-byte block,
/// or at the end when that block holds none, and sets the end of the file
/// there, so that appended text follows the old text directly. When a move
/// fails, LastDosError holds the code and the open must not go on.
void FindAppendPoint(platform::DosHandle handle);

}  // namespace sharedfile
