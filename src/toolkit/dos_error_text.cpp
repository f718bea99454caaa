/*
 * Turns failure codes into the words a message shows, from two starting points. A host error is
 * first mapped to a DOS or I/O code, and one without a code keeps the host's own message. A code
 * goes straight to its number and words, except that path-not-found on a loop of links gets its
 * own text. The file kinds have a word table, which also decides what counts as no plain file.
 */
#include "toolkit/dos_error_text.h"

#include <string_view>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "runtime/error_words.h"
#include "runtime/io_result.h"

namespace toolkit {
namespace {

constexpr std::string_view LinkLoopText = "a loop of symbolic links";
constexpr std::string_view DirectoryWords = "a directory";
constexpr std::string_view CharacterDeviceWords = "a character device";
constexpr std::string_view BlockDeviceWords = "a block device";
constexpr std::string_view FifoWords = "a FIFO (named pipe)";
constexpr std::string_view SocketWords = "a socket";
constexpr std::string_view SpecialFileWords = "a special file";

// The DOS code of a host error, or 0 for one that DOS has no code for.
uint16_t DosCodeOf(const std::error_code& error, HostDirection direction) {
    // The portable condition is what the std::errc values below compare with; the raw code's
    // number depends on its category.
    const std::error_condition condition = error.default_error_condition();
    const auto is = [&](std::errc code) { return condition == std::make_error_condition(code); };
    if (is(std::errc::no_such_file_or_directory)) return platform::DosFileNotFound;
    if (is(std::errc::not_a_directory) || is(std::errc::filename_too_long)) return platform::DosPathNotFound;
    if (is(std::errc::too_many_files_open) || is(std::errc::too_many_files_open_in_system)) {
        return platform::DosTooManyOpenFiles;
    }
    // A directory opened as a file shares the code of a refused access.
    if (is(std::errc::permission_denied) || is(std::errc::operation_not_permitted) || is(std::errc::is_a_directory)) {
        return platform::DosAccessDenied;
    }
    if (is(std::errc::bad_file_descriptor)) return platform::DosInvalidHandle;
    if (is(std::errc::read_only_file_system)) return platform::CriticalWriteProtected;
    // Both mean that the file can't grow, so they share one code whatever the direction.
    if (is(std::errc::no_space_on_device) || is(std::errc::file_too_large)) return runtime::IoDiskWrite;
    // A pipe whose reader is gone (`| head -1`) takes no more: as DOS says
    // of a device that takes no more, a write fault.
    if (is(std::errc::broken_pipe)) return platform::CriticalWriteFault;
    // Only here does the direction matter; the other errors map to one code each.
    if (is(std::errc::io_error)) {
        return direction == HostDirection::Writing ? platform::CriticalWriteFault : platform::CriticalReadFault;
    }
    return 0;
}

}  // namespace

std::string HostErrorText(const std::error_code& error, HostDirection direction) {
    const uint16_t code = DosCodeOf(error, direction);
    return code != 0 ? DosErrorText(code) : error.message();
}

std::string DosErrorText(uint16_t error) {
    std::string text = "DOS error " + std::to_string(error);
    // A code without words leaves just the number, with no colon after it.
    const std::string_view what = runtime::ErrorWords(error);
    if (!what.empty()) text += ": " + std::string(what);
    return text;
}

std::string PathErrorText(uint16_t error, const std::string& hostPath) {
    // Only a path-not-found can hide a loop; the host is asked why.
    const bool ask = error == platform::DosPathNotFound;
    // Missing is only a filler here: OpenFailureText looks at the kind for path-not-found alone.
    return OpenFailureText(error, ask ? platform::KindOfHostPath(hostPath.c_str()) : platform::FileKind::Missing);
}

std::string OpenFailureText(uint16_t error, platform::FileKind kind) {
    if (error == platform::DosPathNotFound && kind == platform::FileKind::LinkLoop) return std::string(LinkLoopText);
    return DosErrorText(error);
}

platform::FileKind KindAtDosName(std::string_view dosName) {
    const std::string name(dosName);
    std::string hostPath;
    // When the lookup gives a code, the name itself is tried as a host path.
    if (platform::DosNameInHostDirectory({}, name.c_str(), hostPath) != 0) hostPath = name;
    return platform::KindOfHostPath(hostPath.c_str());
}

// Rests on KindWords, so giving a kind words there also makes it count as no plain file here.
bool IsNoPlainFile(platform::FileKind kind) { return !KindWords(kind).empty(); }

std::string_view KindWords(platform::FileKind kind) {
    switch (kind) {
        case platform::FileKind::Directory: return DirectoryWords;
        case platform::FileKind::CharacterDevice: return CharacterDeviceWords;
        case platform::FileKind::BlockDevice: return BlockDeviceWords;
        case platform::FileKind::Fifo: return FifoWords;
        case platform::FileKind::Socket: return SocketWords;
        case platform::FileKind::Other: return SpecialFileWords;
        case platform::FileKind::Missing:
        case platform::FileKind::Regular:
        // A loop has no words here because OpenFailureText names it.
        case platform::FileKind::LinkLoop: return {};
    }
    // Reached only by a value outside the cases above.
    return {};
}

}  // namespace toolkit
