#include "tqimport/report.h"

#include "platform/one_line_text.h"
#include "platform/update_lock.h"
#include "sources/day_lists.h"
#include "toolkit/counting.h"
#include "toolkit/dos_error_text.h"

namespace tqimport {
namespace {

// A word counted: its singular and its plural.
struct Noun {
    std::string_view one;
    std::string_view many;
};

constexpr Noun Entries{"entry", "entries"};
constexpr Noun ContinuationLines{"continuation line", "continuation lines"};
constexpr Noun CommentLines{"comment line", "comment lines"};
constexpr Noun OtherDateFormLines{"line in other date forms", "lines in other date forms"};
constexpr Noun PreprocessorLines{"preprocessor line", "preprocessor lines"};
constexpr Noun OtherLines{"other line", "other lines"};
constexpr Noun ImpossibleDateLines{"line dated a day that does not exist", "lines dated days that do not exist"};
constexpr Noun UnshowableLines{"line CP437 cannot show", "lines CP437 cannot show"};
constexpr Noun Lines{"line", "lines"};
constexpr Noun IncludedFiles{"file included", "files included"};
constexpr Noun Texts{"text", "texts"};

constexpr std::string_view Skipped = "skipped: ";
constexpr std::string_view CutAt = " longer than ";
constexpr std::string_view CutWhy = " bytes, cut there";
constexpr std::string_view EntryCutAt = " longer than a day's ";
constexpr std::string_view EntryCutWhy = " lines, cut there";
constexpr std::string_view NotUtf8 = " not in UTF-8 (characters above 127 became '?')";
constexpr std::string_view Added = " added, ";
constexpr std::string_view AlreadyThere = " already there";
constexpr std::string_view TwiceInInput = " twice in the input";
// An entry is left out when its lines would take its day past the list's
// size, which its day may reach with far fewer entries than that.
constexpr std::string_view DayFullAt = " left out (a day holds at most ";
constexpr std::string_view DayFullWhy = " entries of a kind)";

// Anyone who may write the board may hold its lock, and the host does not
// say who does: so the message does not say that it is another import.
constexpr std::string_view LockHeldAt = "the board's lock ";
constexpr std::string_view LockHeldWhy =
    " is held (by another import, or by another program of someone who may write the board) and was not let go in "
    "time; nothing added, try again later";
constexpr std::string_view CannotLockAt = "cannot take the board's lock ";
constexpr std::string_view LockFileAt = "the board's lock file ";
constexpr std::string_view LockLinkAt = " is a symbolic link of ";
constexpr std::string_view LockKindAt = " is ";
constexpr std::string_view LockKindOf = " of ";
constexpr std::string_view LockNamesAt = " has ";
constexpr std::string_view LockNamesWhy = " names (hard links)";
constexpr std::string_view LockModeAt = " of ";
constexpr std::string_view LockModeIs = " has the mode ";
constexpr std::string_view LockModeWhy =
    ", which lets users open it whom the board's directory does not let write (at most ";
constexpr std::string_view LockModeEnd = "), and any of them could hold the board";
constexpr std::string_view LockNotUsed = ", so it is not used; nothing added (remove it to import)";
constexpr std::string_view CtrlZBeforeEnd =
    "a Ctrl-Z stands before the end of the file, so lines added behind it would never be read; nothing added "
    "(tqcheck shows where)";
constexpr std::string_view BareLineFeedAt = "line ";
constexpr std::string_view BareLineFeedWhy =
    " has an LF line end without CR, which TQTODAY does not take as a line end (tqcheck shows what it reads "
    "instead); nothing added: convert the file to CR LF line ends first, e.g. unix2dos -f -F ";
constexpr std::string_view CannotAddText = "cannot add to it";
constexpr std::string_view NotAFileAt = "it is ";
constexpr std::string_view NotAFileWhy = ", not a file; nothing added";
constexpr std::string_view NamesAt = "it has ";
constexpr std::string_view NamesWhy = " names (hard links), which a new file in its place would part; nothing added";
constexpr std::string_view ReadOnlyFileSystem = "it is on a read-only file system; nothing added";
constexpr std::string_view AppendOnly =
    "it is marked append-only (chattr +a), so no new file may take its place; nothing added";
constexpr std::string_view Immutable =
    "it is marked immutable (chattr +i), so no new file may take its place; nothing added";
constexpr std::string_view DirectoryAt = "its directory ";
constexpr std::string_view DirectoryWhy = " is not writable, so no new file can be made there; nothing added";
constexpr std::string_view OwnerAt = "it belongs to ";
constexpr std::string_view OwnerThen = " and a new file in its place would belong to ";
constexpr std::string_view OwnerWhy = " (only its owner, in its group, or root can keep them); nothing added";
// A missing month file is made like another month file, the model.
constexpr std::string_view ModelOwnerAt = "it is missing, and a new file made like ";
constexpr std::string_view ModelOwnerThen = ", which belongs to ";
constexpr std::string_view ModelOwnerNew = ", would belong to ";
constexpr std::string_view AttributeAt = "it has the extended attribute ";
constexpr std::string_view ModelAttributeAt = "it is missing, and ";
constexpr std::string_view ModelAttributeThen = ", which a new file is made like, has the extended attribute ";
constexpr std::string_view AttributeThen = ", which a new file made by ";
constexpr std::string_view AttributeWhy =
    " could not keep (only root can give a file such an attribute); nothing added";
// A symbolic link that the walk of the month file's path would not follow.
constexpr std::string_view LinkAt = "the symbolic link ";
constexpr std::string_view LinkOwner = " belongs to ";
constexpr std::string_view LinkWhy =
    " and stands in a directory that others can write, where only a link of the importing user ";
constexpr std::string_view LinkOrOwner = " or of the directory's owner ";
constexpr std::string_view LinkCallerOwns = " (the directory's owner too)";
constexpr std::string_view LinkEnd = " is followed; nothing added";
constexpr std::string_view Changed =
    "someone else changed it while the import wrote it, and it was kept as they left it; nothing added, run the "
    "import again";
constexpr std::string_view OpenForWriting =
    "another program has it open for writing and did not close it within the import's wait (--wait), and what it "
    "wrote after the import would be lost; nothing added, run the import again when that program is done";

// A board that the importing user may not write, said once for the board.
constexpr std::string_view NotWritableUser = "the user ";
constexpr std::string_view NotWritableWhy = " may not write this board, whose directory belongs to ";
constexpr std::string_view FilesBelong = " and whose month files belong to ";
constexpr std::string_view ImportAsOwner = ": import as its owner, sudo -u ";
constexpr std::string_view ProgramWord = " tqimport";

// The characters that no shell gives a meaning in a word.
constexpr std::string_view PlainInShell = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-+,:@%";

// A name in a message, escaped (platform::EscapedHostNameForOneLine).
std::string ShownName(std::string_view name) { return platform::EscapedHostNameForOneLine(name); }

// "the symbolic link X belongs to U and stands in a directory that others
// can write, where only a link of ... is followed; nothing added".
std::string RefusedLink(const platform::LinkRefusal& refusal) {
    std::string why = std::string(LinkAt) + ShownName(refusal.link) + std::string(LinkOwner) +
                      ShownName(refusal.owner) + std::string(LinkWhy) + ShownName(refusal.caller);
    if (refusal.caller == refusal.directoryOwner) {
        why += LinkCallerOwns;
    } else {
        why += std::string(LinkOrOwner) + ShownName(refusal.directoryOwner);
    }
    return why + std::string(LinkEnd);
}

std::string Counted(size_t n, const Noun& noun) { return toolkit::Count(n, noun.one, noun.many); }

// A mode as chmod takes it: "0644".
std::string OctalMode(uint32_t mode) {
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 07));
    return text;
}

// Why the board's lock was not had, from what the hold found of its file.
std::string LockRefusal(const MonthImport& result) {
    const platform::LockFileFacts& file = result.lockFile;
    const std::string path = ShownName(file.path);
    if (result.busy) return std::string(LockHeldAt) + path + std::string(LockHeldWhy);
    if (result.error != platform::LockFileRefused) {
        return std::string(CannotLockAt) + path + " (" + toolkit::DosErrorText(result.error) + ")";
    }
    const std::string owner = ShownName(file.owner);
    std::string what;
    if (file.symbolicLink) {
        what = std::string(LockLinkAt) + owner;
    } else if (file.kind != platform::FileKind::Regular) {
        what = std::string(LockKindAt) + std::string(toolkit::KindWords(file.kind)) + std::string(LockKindOf) + owner;
    } else if (file.links != 1) {
        what = std::string(LockNamesAt) + std::to_string(file.links) + std::string(LockNamesWhy);
    } else {
        what = std::string(LockModeAt) + owner + std::string(LockModeIs) + OctalMode(file.mode) +
               std::string(LockModeWhy) + OctalMode(file.allowedMode) + std::string(LockModeEnd);
    }
    return std::string(LockFileAt) + path + what + std::string(LockNotUsed);
}

// A host path as one word of a POSIX shell's command line: as it stands when
// it holds only plain characters, else in single quotes. A path that a
// message cannot show as it is (a control character, a backslash, a byte
// that is no UTF-8) is written as the shell's $'...' word of its escaped
// form: its \xNN are the escapes that word reads back, so the word still
// names the file and the message stays one plain line.
std::string ShellWord(std::string_view path) {
    if (!path.empty() && path.find_first_not_of(PlainInShell) == std::string_view::npos) return std::string(path);
    const std::string shown = ShownName(path);
    if (shown == path) {
        std::string quoted = "'";
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    std::string word = "$'";
    for (char c : shown) word += c == '\'' ? std::string("\\'") : std::string(1, c);
    return word + "'";
}

}  // namespace

std::string CalendarSummary(std::string_view name, const CalendarCounts& counts, const EntryTally& tally) {
    std::string line =
        ShownName(name) + ": " + Counted(counts.entries, Entries) + ", " +
        Counted(counts.continuations, ContinuationLines) + ", " + Counted(counts.comments, CommentLines) + "; " +
        std::string(Skipped) + Counted(counts.otherDateForms, OtherDateFormLines) + ", " +
        Counted(counts.preprocessorLines, PreprocessorLines) + ", " + Counted(counts.otherLines, OtherLines);
    if (counts.impossibleDates > 0) line += ", " + Counted(counts.impossibleDates, ImpossibleDateLines);
    if (counts.unshowable > 0) line += ", " + Counted(counts.unshowable, UnshowableLines);
    if (counts.cutLines > 0) {
        line += "; " + Counted(counts.cutLines, Lines) + std::string(CutAt) + std::to_string(CalendarLineLimit) +
                std::string(CutWhy);
    }
    if (counts.includedFiles > 0) line += "; " + Counted(counts.includedFiles, IncludedFiles);
    if (tally.cutEntries > 0) {
        line += "; " + Counted(tally.cutEntries, Entries) + std::string(EntryCutAt) +
                std::to_string(sources::DayListEntries) + std::string(EntryCutWhy);
    }
    if (tally.notUtf8 > 0) line += "; " + Counted(tally.notUtf8, Texts) + std::string(NotUtf8);
    return line;
}

std::string SkippedLine(std::string_view file, size_t line, std::string_view why) {
    return ShownName(file) + ':' + std::to_string(line) + ": " + std::string(Skipped) + std::string(why);
}

std::string MonthSummary(std::string_view name, const MonthImport& result) {
    std::string line = ShownName(name) + ": " + Counted(result.added, Lines) + std::string(Added) +
                       std::to_string(result.present) + std::string(AlreadyThere);
    if (result.repeated > 0) line += ", " + Counted(result.repeated, Lines) + std::string(TwiceInInput);
    if (result.dayFull > 0) {
        line += ", " + Counted(result.dayFull, Entries) + std::string(DayFullAt) +
                std::to_string(sources::DayListEntries) + std::string(DayFullWhy);
    }
    return line;
}

std::string MonthRefusal(const MonthImport& result, std::string_view hostPath) {
    if (!result.lockFile.path.empty()) return LockRefusal(result);
    if (result.refusedLink.Refused()) return RefusedLink(result.refusedLink);
    if (result.error != 0) return CannotAdd(result.error, std::string(hostPath));
    if (result.notAFile != platform::FileKind::Missing) {
        return std::string(NotAFileAt) + std::string(toolkit::KindWords(result.notAFile)) + std::string(NotAFileWhy);
    }
    switch (result.writeBlock) {
        case platform::WriteBlock::None: break;
        case platform::WriteBlock::ReadOnlyFileSystem: return std::string(ReadOnlyFileSystem);
        case platform::WriteBlock::AppendOnly: return std::string(AppendOnly);
        case platform::WriteBlock::Immutable: return std::string(Immutable);
    }
    if (result.names != 0) return std::string(NamesAt) + std::to_string(result.names) + std::string(NamesWhy);
    if (!result.readOnlyDirectory.empty()) {
        return std::string(DirectoryAt) + ShellWord(result.readOnlyDirectory) + std::string(DirectoryWhy);
    }
    if (!result.owner.empty() && !result.model.empty()) {
        return std::string(ModelOwnerAt) + result.model + std::string(ModelOwnerThen) + ShownName(result.owner) +
               std::string(ModelOwnerNew) + ShownName(result.newOwner) + std::string(OwnerWhy);
    }
    if (!result.owner.empty()) {
        return std::string(OwnerAt) + ShownName(result.owner) + std::string(OwnerThen) + ShownName(result.newOwner) +
               std::string(OwnerWhy);
    }
    if (!result.attributeNotKept.empty()) {
        const std::string at = result.model.empty()
                                   ? std::string(AttributeAt)
                                   : std::string(ModelAttributeAt) + result.model + std::string(ModelAttributeThen);
        return at + ShownName(result.attributeNotKept) + std::string(AttributeThen) + ShownName(result.maker) +
               std::string(AttributeWhy);
    }
    if (result.ctrlZBeforeEnd) return std::string(CtrlZBeforeEnd);
    if (result.bareLineFeedLine != 0) {
        return std::string(BareLineFeedAt) + std::to_string(result.bareLineFeedLine) + std::string(BareLineFeedWhy) +
               ShellWord(hostPath);
    }
    return {};
}

std::string BoardNotWritable(const BoardOwners& owners, const std::vector<std::string>& args) {
    std::string line = ShownName(owners.board) + ": " + std::string(NotWritableUser) + ShownName(owners.caller) +
                       std::string(NotWritableWhy) + ShownName(owners.directoryOwner);
    if (!owners.fileOwners.empty()) {
        line += FilesBelong;
        for (size_t i = 0; i < owners.fileOwners.size(); ++i) {
            if (i > 0) line += i + 1 == owners.fileOwners.size() ? " and " : ", ";
            line += ShownName(owners.fileOwners[i]);
        }
    }
    line += std::string(NoMonthChanged) + std::string(ImportAsOwner) + ShellWord(owners.directoryOwner) +
            std::string(ProgramWord);
    for (const std::string& arg : args) line += " " + ShellWord(arg);
    return line;
}

std::string CannotAdd(uint16_t code, const std::string& hostPath) {
    if (code == platform::ReplacedFileChanged) return std::string(Changed);
    if (code == platform::ReplacedFileOpenForWriting) return std::string(OpenForWriting);
    return std::string(CannotAddText) + " (" + toolkit::PathErrorText(code, hostPath) + ")";
}

}  // namespace tqimport
