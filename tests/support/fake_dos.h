// A fake of the DOS services for tests: an in-memory disk, a settable version
// and date, a record of every DOS call, the standard output kept as text, and
// process end thrown as ProcessEnded so a test can look at what happened. Its
// file services are the production DOS rules (platform/dos_rules.h) over the
// in-memory disk (memory_disk.h), and the same contract suite
// (tests/platform/dos_services_contract_test.cpp) runs on it and on the hosts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/file_replace.h"
#include "support/fake_update_lock.h"

namespace fakedos {

enum class CallKind { Version, Open, OpenHost, Create, Close, Read, Write, Seek, Lock };

/// One DOS call as the program made it.
struct DosCall {
    CallKind kind = CallKind::Version;
    std::string name;        ///< open (a DOS name or a host path) and create
    uint8_t accessCode = 0;  ///< open
    platform::DosHandle handle = platform::NoHandle;
    uint16_t count = 0;   ///< read and write: bytes asked
    uint16_t done = 0;    ///< read and write: bytes moved
    std::string bytes;    ///< write: the bytes written
    int32_t offset = 0;   ///< seek
    uint8_t method = 0;   ///< seek
    uint16_t result = 0;  ///< the DOS error code given back
};

/// Thrown by TerminateProcess.
struct ProcessEnded {
    uint8_t exitCode;
};

/// An empty disk, DOS 5.0, 4 July 2024 (a Thursday), no calls recorded, no
/// standard output, no break pending.
void Reset();

void SetVersion(uint8_t major, uint8_t minor);
void SetDate(uint8_t month, uint8_t day, uint8_t dayOfWeek);

/// Files are matched regardless of case. A name with a directory part needs
/// its directory added first, else it gives path not found; a directory
/// itself is refused (access denied) as a file to open or create. Host
/// paths name the same files ("/" and "\" alike), and a missing one is not
/// found whatever its directory, as on the host.
void PutFile(const std::string& name, const std::string& bytes);
void AddDirectory(const std::string& name);
bool FileExists(const std::string& name);
std::string FileBytes(const std::string& name);
void SetReadOnly(const std::string& name);
/// A character device under a name: it opens and reads as a file holding
/// `bytes`, and its device information says it is a device.
void PutDevice(const std::string& name, const std::string& bytes);

/// A pipe or FIFO at a host path: it opens only as a stream
/// (OpenHostStream), cannot seek, and is empty after its first close, as a
/// pipe gives its bytes once.
void PutStream(const std::string& name, const std::string& bytes);
/// What standard input holds, a stream as PutStream makes one.
void SetStandardInput(const std::string& bytes);
/// Whether a spool file (OpenSpoolFile) is open.
bool SpoolOpen();
/// The reads of every spool file end after its first `bytes` bytes, as if
/// the disk gave back less than was written to it.
void CutSpools(size_t bytes);
/// The name the open spool file has on the disk (for PutFile, FailReads and
/// the like), or an empty name when none is open.
std::string SpoolName();
/// The name the next spool file made will have, so that a failure can be
/// set on it before it is made.
std::string NextSpoolName();
/// How many handles of the handle table are open.
size_t OpenHandleCount();

/// Reads of the file fail with the code (after `okReads` successful reads).
void FailReads(const std::string& name, uint16_t code, int okReads = 0);
/// Writes of the file fail with the code.
void FailWrites(const std::string& name, uint16_t code);
/// Free bytes on the disk; writes beyond them are cut short (a full disk).
void SetFreeSpace(size_t bytes);
/// Moves of the file pointer of the file fail with the code (after `okSeeks`
/// successful ones).
void FailSeeks(const std::string& name, uint16_t code, int okSeeks = 0);

/// Sets the Ctrl-C flag.
void PressBreak();
/// The break check every fake DOS call makes first.
void BreakCheck();

/// Sets the Ctrl-C flag as the replacement write after the first `okWrites`
/// ones is made.
void PressBreakAtReplacementWrite(int okWrites);

/// What the file at `name` is (for CheckReplacement): its kind and its
/// number of names. A file put on the disk is a regular file of one name.
void SetFileKind(const std::string& name, platform::FileKind kind, uint64_t links = 1);

/// Called once, at the next CommitReplacement, before the commit looks at
/// the target: the moment another writer can change it. Reset removes it.
void BeforeNextCommit(std::function<void()> action);

/// Called once, at the next BeginReplacement, before anything is done: the
/// moment between the reading of a file and the copy of its text, when
/// another writer can change it. Reset removes it.
void BeforeNextReplacement(std::function<void()> action);
/// Puts another file at the name, with the bytes, as an editor's save
/// renames its new file over the old one: its identity is another.
void ReplaceFile(const std::string& name, const std::string& bytes);

/// Another program keeps the file open for writing (or has closed it): a
/// commit that waits for writers refuses it, as its wait ran out.
void KeepOpenForWriting(const std::string& name, bool open);

/// Whether a replacement's new file is open (begun and neither committed nor
/// abandoned).
bool ReplacementOpen();

const std::vector<DosCall>& Calls();
/// The calls of one kind.
std::vector<DosCall> CallsOf(CallKind kind);
void ClearCalls();

/// Everything written to the standard output.
const std::string& StandardOutput();
/// The lines written to the standard error, each ended by "\n".
const std::string& StandardError();
/// Called with each character as it is written to the standard output (after
/// it is kept), so a test can see what else had happened by then. Reset
/// removes it.
void SetStandardOutputObserver(std::function<void(char)> observer);

/// Runs fn, which must end the process; returns the exit code, or -1 when fn
/// returned.
int ExitCodeOf(const std::function<void()>& fn);

}  // namespace fakedos
