/*
 * Turns the counts and refusals of an import into English text. It writes nothing itself and keeps
 * no state between calls: each public function returns a string for its caller to print. The
 * sentences are format constants whose placeholders are filled in order, so a constant and the
 * calls that fill it have to change together. Summaries start from a fixed part and grow by
 * clauses for the counts above zero. A refusal is matched by its variant type to one sentence,
 * with helpers choosing among several where the reason has variants. Names pass through ShownName
 * for prose, or through ShellWord where they are shown as a word of a command line.
 */
#include "tqimport/report.h"

#include <variant>

#include "platform/one_line_text.h"
#include "platform/update_lock.h"
#include "sources/day_lists.h"
#include "toolkit/counting.h"
#include "toolkit/dos_error_text.h"
#include "tqimport/whole_message.h"

namespace tqimport {
namespace {

// A word counted: its singular and its plural.
struct Noun {
    // Both are views, which the constants below point at string literals, so the text outlives
    // every use. A Noun built from a temporary string would dangle.
    std::string_view one;
    std::string_view many;
};

constexpr Noun Entries{"entry", "entries"};
constexpr Noun ContinuationLines{"continuation line", "continuation lines"};
constexpr Noun CommentLines{"comment line", "comment lines"};
// Both forms are spelled out in full because the plural does not fall at the end: "line in other
// date forms" becomes "lines in other date forms", which no added letter could produce.
constexpr Noun OtherDateFormLines{"line in other date forms", "lines in other date forms"};
constexpr Noun PreprocessorLines{"preprocessor line", "preprocessor lines"};
constexpr Noun OtherLines{"other line", "other lines"};
constexpr Noun ImpossibleDateLines{"line dated a day that does not exist", "lines dated days that do not exist"};
constexpr Noun UnshowableLines{"line CP437 cannot show", "lines CP437 cannot show"};
constexpr Noun Lines{"line", "lines"};
constexpr Noun IncludedFiles{"file included", "files included"};
constexpr Noun Texts{"text", "texts"};

// The calendar's summary: its counts, then what else it held, each clause
// only when there is some.
constexpr std::string_view CalendarCountsText = "{}: {}, {}, {}; skipped: {}, {}, {}";
// Starts with a comma because it carries on the list after "skipped:". It therefore has to be
// appended before the clauses below that start with a semicolon, or it would seem to belong to one
// of those.
constexpr std::string_view AlsoSkipped = ", {}";
constexpr std::string_view LinesCut = "; {} longer than {} bytes, cut there";
constexpr std::string_view FilesIncluded = "; {}";
constexpr std::string_view EntriesCut = "; {} longer than a day's {} lines, cut there";
constexpr std::string_view NotUtf8 = "; {} not in UTF-8 (characters above 127 became '?')";
constexpr std::string_view SkippedLineText = "{}:{}: skipped: {}";

// The month's summary, and the clauses that follow when there is some.
constexpr std::string_view MonthCountsText = "{}: {} added, {} already there";
// Follows a noun already counted, as in ", 2 lines twice in the input".
constexpr std::string_view TwiceInInput = ", {} twice in the input";
// An entry is left out when its lines would take its day past the list's
// size, which its day may reach with far fewer entries than that.
constexpr std::string_view DayFull = ", {} left out (a day holds at most {} entries of a kind)";

// Anyone who may write the board may hold its lock, and the host does not
// say who does: so the message does not say that it is another import.
constexpr std::string_view LockHeldText =
    "the board's lock {} is held (by another import, or by another program of someone who may write the board) "
    "and was not let go in time; nothing added, try again later";
// The one lock message here without "nothing added": it gives just the path and the error's text.
constexpr std::string_view CannotLock = "cannot take the board's lock {} ({})";
constexpr std::string_view LockFileLink =
    "the board's lock file {} is a symbolic link of {}, so it is not used; nothing added (remove it to import)";
constexpr std::string_view LockFileKind =
    "the board's lock file {} is {} of {}, so it is not used; nothing added (remove it to import)";
constexpr std::string_view LockFileNames =
    "the board's lock file {} has {} names (hard links), so it is not used; nothing added (remove it to import)";
// Filled with path, owner, actual mode and widest allowed mode, in that order. The two modes look
// alike in the output, so swapping them would go unnoticed by the compiler.
constexpr std::string_view LockFileMode =
    "the board's lock file {} of {} has the mode {}, which lets users open it whom the board's directory does not "
    "let write (at most {}), and any of them could hold the board, so it is not used; nothing added (remove it to "
    "import)";
// A symbolic link that the walk of the month file's path would not follow.
constexpr std::string_view LinkNotFollowedText =
    "the symbolic link {} belongs to {} and stands in a directory that others can write, where only a link of the "
    "importing user {} or of the directory's owner {} is followed; nothing added";
// Used when the importing user is also the directory's owner. It has three placeholders where the
// text above has four.
constexpr std::string_view LinkNotFollowedCallerOwns =
    "the symbolic link {} belongs to {} and stands in a directory that others can write, where only a link of the "
    "importing user {} (the directory's owner too) is followed; nothing added";
constexpr std::string_view CannotAddText = "cannot add to it ({})";
constexpr std::string_view Changed =
    "someone else changed it while the import wrote it, and it was kept as they left it; nothing added, run the "
    "import again";
constexpr std::string_view OpenForWriting =
    "another program has it open for writing and did not close it within the import's wait (--wait), and what it "
    "wrote after the import would be lost; nothing added, run the import again when that program is done";
// A missing month file is made like another month file, the model.
constexpr std::string_view ModelNotReadText =
    "it is missing, and {}, which a new file is made like, could not be read ({}); nothing added";
// The words filled in have to bring their own article, since the sentence supplies none.
constexpr std::string_view NotAFileText = "it is {}, not a file; nothing added";
constexpr std::string_view ReadOnlyFileSystem = "it is on a read-only file system; nothing added";
constexpr std::string_view AppendOnly =
    "it is marked append-only (chattr +a), so no new file may take its place; nothing added";
constexpr std::string_view Immutable =
    "it is marked immutable (chattr +i), so no new file may take its place; nothing added";
constexpr std::string_view ManyNamesText =
    "it has {} names (hard links), which a new file in its place would part; nothing added";
constexpr std::string_view DirectoryNotWritableText =
    "its directory {} is not writable, so no new file can be made there; nothing added";
constexpr std::string_view OwnerNotKeptText =
    "it belongs to {} and a new file in its place would belong to {} (only its owner, in its group, or root can "
    "keep them); nothing added";
// The model's name comes first here, then the owner and the new owner, so the arguments are not
// simply those of the text above with one added at the end.
constexpr std::string_view ModelOwnerNotKept =
    "it is missing, and a new file made like {}, which belongs to {}, would belong to {} (only its owner, in its "
    "group, or root can keep them); nothing added";
constexpr std::string_view AttributeNotKeptText =
    "it has the extended attribute {}, which a new file made by {} could not keep (only root can give a file such "
    "an attribute); nothing added";
constexpr std::string_view ModelAttributeNotKept =
    "it is missing, and {}, which a new file is made like, has the extended attribute {}, which a new file made by "
    "{} could not keep (only root can give a file such an attribute); nothing added";
constexpr std::string_view CtrlZBeforeEndText =
    "a Ctrl-Z stands before the end of the file, so lines added behind it would never be read; nothing added "
    "(tqcheck shows where)";
// The last placeholder is the argument of a command meant to be copied, so it takes a shell word
// and not a name escaped for prose.
constexpr std::string_view BareLineFeedText =
    "line {} has an LF line end without CR, which TQTODAY does not take as a line end (tqcheck shows what it reads "
    "instead); nothing added: convert the file to CR LF line ends first, e.g. unix2dos -f -F {}";

// A board that the importing user may not write, said once for the board,
// with the command that imports as its owner.
constexpr std::string_view BoardNotWritableText =
    "{}: the user {} may not write this board, whose directory belongs to {}; no month file changed: import as its "
    "owner, sudo -u {} tqimport{}";
// The list of file owners stands between the directory's owner and the command, so this text takes
// one argument more than the one above, in the fourth place.
constexpr std::string_view BoardAndFilesNotWritable =
    "{}: the user {} may not write this board, whose directory belongs to {} and whose month files belong to {}; no "
    "month file changed: import as its owner, sudo -u {} tqimport{}";
// Between the names of a list, and before its last.
constexpr std::string_view ListComma = ", ";
constexpr std::string_view ListAnd = " and ";

// The characters that no shell gives a meaning in a word.
constexpr std::string_view PlainInShell = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-+,:@%";

// A name in a message, escaped (platform::EscapedHostNameForOneLine).
std::string ShownName(std::string_view name) { return platform::EscapedHostNameForOneLine(name); }

std::string RefusedLink(const platform::LinkRefusal& refusal) {
    // The names are compared as they came, before escaping. When they are equal, the general
    // sentence would name the same user twice as if two different people were meant.
    if (refusal.caller == refusal.directoryOwner) {
        return Filled<LinkNotFollowedCallerOwns>(ShownName(refusal.link), ShownName(refusal.owner),
                                                 ShownName(refusal.caller));
    }
    return Filled<LinkNotFollowedText>(ShownName(refusal.link), ShownName(refusal.owner), ShownName(refusal.caller),
                                       ShownName(refusal.directoryOwner));
}

std::string Counted(size_t n, const Noun& noun) { return toolkit::Count(n, noun.one, noun.many); }

// A mode as chmod takes it: "0644".
std::string OctalMode(uint32_t mode) {
    std::string text;
    // Takes three bits at a time from the top: for 0644 the shifts 9, 6, 3 and 0 give 0, 6, 4 and
    // 4. The first digit holds the set-user, set-group and sticky bits, so 01777 gives "1777".
    // Bits above the twelfth, such as a file type, are dropped.
    for (int shift = 9; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 07));
    return text;
}

// Why the board's lock could not be taken, from what the hold found of its
// file.
std::string LockNotTakenText(const refusal::LockNotTaken& refused) {
    const platform::LockFileFacts& file = refused.lockFile;
    const std::string path = ShownName(file.path);
    // Any other code is an error of the attempt itself, so the code is explained and the remaining
    // facts about the lock file are not consulted.
    if (refused.error != platform::LockFileRefused) {
        return Filled<CannotLock>(path, toolkit::DosErrorText(refused.error));
    }
    const std::string owner = ShownName(file.owner);
    // The tests run from the most basic fact to the least, and the first that holds gives the
    // message. A link is named before its kind, link count or mode is looked at.
    if (file.symbolicLink) return Filled<LockFileLink>(path, owner);
    if (file.kind != platform::FileKind::Regular) {
        return Filled<LockFileKind>(path, toolkit::KindWords(file.kind), owner);
    }
    if (file.links != 1) return Filled<LockFileNames>(path, std::to_string(file.links));
    // Reached without a test of its own: whatever the checks above did not explain is reported as
    // a mode that is too wide. A new ground for refusing a lock file needs its own test before
    // this line, or it would be reported as a matter of mode.
    return Filled<LockFileMode>(path, owner, OctalMode(file.mode), OctalMode(file.allowedMode));
}

// A host path as one word of a POSIX shell's command line: as it stands when
// it holds only plain characters, else in single quotes. A path that a
// message cannot show as it is (a control character, a backslash, a byte
// that is no UTF-8) is written as the shell's $'...' word of its escaped
// form: its \xNN are the escapes that word reads back, so the word still
// names the file and the message stays one plain line.
std::string ShellWord(std::string_view path) {
    // An empty path must not leave here unquoted, since it would vanish from the command line and
    // shift the words after it. It goes on to the quoting below.
    if (!path.empty() && path.find_first_not_of(PlainInShell) == std::string_view::npos) return std::string(path);
    const std::string shown = ShownName(path);
    // Equality means that escaping changed nothing, so the path can be shown as it is and ordinary
    // single quotes are enough.
    if (shown == path) {
        std::string quoted = "'";
        // Nothing can be escaped inside single quotes, so a quote in the path closes the word,
        // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    std::string word = "$'";
    // The backslashes in the escaped form begin escapes that the shell has to read back, so they
    // pass unchanged. Only a single quote, which would end the word early, gets a backslash of its
    // own.
    for (char c : shown) word += c == '\'' ? std::string("\\'") : std::string(1, c);
    return word + "'";
}

}  // namespace

std::string CalendarSummary(std::string_view name, const CalendarCounts& counts, const EntryTally& tally) {
    std::string line = Filled<CalendarCountsText>(
        ShownName(name), Counted(counts.entries, Entries), Counted(counts.continuations, ContinuationLines),
        Counted(counts.comments, CommentLines), Counted(counts.otherDateForms, OtherDateFormLines),
        Counted(counts.preprocessorLines, PreprocessorLines), Counted(counts.otherLines, OtherLines));
    // This clause and the next extend the skipped list, so they come before the clauses set off by
    // semicolons. Each is left out at zero, while the six counts above are shown even when they
    // are zero.
    if (counts.impossibleDates > 0) line += Filled<AlsoSkipped>(Counted(counts.impossibleDates, ImpossibleDateLines));
    if (counts.unshowable > 0) line += Filled<AlsoSkipped>(Counted(counts.unshowable, UnshowableLines));
    if (counts.cutLines > 0)
        line += Filled<LinesCut>(Counted(counts.cutLines, Lines), std::to_string(CalendarLineLimit));
    if (counts.includedFiles > 0) line += Filled<FilesIncluded>(Counted(counts.includedFiles, IncludedFiles));
    if (tally.cutEntries > 0) {
        // The limit is the same constant that MonthSummary uses: here it bounds the lines of one
        // entry, there the size of a day's list.
        line += Filled<EntriesCut>(Counted(tally.cutEntries, Entries), std::to_string(sources::DayListEntries));
    }
    if (tally.notUtf8 > 0) line += Filled<NotUtf8>(Counted(tally.notUtf8, Texts));
    return line;
}

std::string SkippedLine(std::string_view file, size_t line, std::string_view why) {
    // Only the file name is escaped here. The reason goes in as given, so the caller has to pass
    // text that is already one plain line.
    return Filled<SkippedLineText>(ShownName(file), std::to_string(line), why);
}

std::string MonthSummary(std::string_view name, const MonthImport& result) {
    std::string line =
        Filled<MonthCountsText>(ShownName(name), Counted(result.added, Lines), std::to_string(result.present));
    if (result.repeated > 0) line += Filled<TwiceInInput>(Counted(result.repeated, Lines));
    if (result.dayFull > 0) {
        // This count is of whole entries, unlike the others in the summary, which are of lines, so
        // the numbers do not add up to a total of either.
        line += Filled<DayFull>(Counted(result.dayFull, Entries), std::to_string(sources::DayListEntries));
    }
    return line;
}

std::string RefusalText(const Refusal& reason, std::string_view hostPath) {
    // One overload for each alternative of Refusal. std::visit needs the visitor to accept them
    // all, so a new refusal without a sentence here does not compile.
    struct Sentences {
        std::string_view hostPath;

        // No refusal gives an empty text.
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const refusal::LockHeld& r) const {
            return Filled<LockHeldText>(ShownName(r.lockFile.path));
        }
        std::string operator()(const refusal::LockNotTaken& r) const { return LockNotTakenText(r); }
        std::string operator()(const refusal::LinkNotFollowed& r) const { return RefusedLink(r.link); }
        std::string operator()(const refusal::Failed& r) const { return CannotAdd(r.error, std::string(hostPath)); }
        std::string operator()(const refusal::ModelNotRead& r) const {
            // The model goes in unescaped, as it is the DOS name of one of the board's month files
            // and not a name taken from the host.
            return Filled<ModelNotReadText>(r.model, toolkit::DosErrorText(r.error));
        }
        std::string operator()(const refusal::NotAFile& r) const {
            return Filled<NotAFileText>(toolkit::KindWords(r.kind));
        }
        std::string operator()(const refusal::WriteBlocked& r) const {
            // There is no default case, so a compiler that warns of unhandled enumerators can
            // point here when a block is added. None leaves the switch for the empty text below.
            switch (r.block) {
                case platform::WriteBlock::None: break;
                case platform::WriteBlock::ReadOnlyFileSystem: return std::string(ReadOnlyFileSystem);
                case platform::WriteBlock::AppendOnly: return std::string(AppendOnly);
                case platform::WriteBlock::Immutable: return std::string(Immutable);
            }
            return {};
        }
        std::string operator()(const refusal::ManyNames& r) const {
            return Filled<ManyNamesText>(std::to_string(r.names));
        }
        std::string operator()(const refusal::DirectoryNotWritable& r) const {
            // Shown as a shell word, so a directory with a blank in its name appears in quotes and
            // its end is clear within the sentence.
            return Filled<DirectoryNotWritableText>(ShellWord(r.directory));
        }
        std::string operator()(const refusal::OwnerNotKept& r) const {
            // A model is named only when the month file is missing. The owners are then those of
            // the model, and the sentence has to say so, because there is no month file that could
            // belong to anyone.
            if (!r.model.empty()) {
                return Filled<ModelOwnerNotKept>(r.model, ShownName(r.owner), ShownName(r.newOwner));
            }
            return Filled<OwnerNotKeptText>(ShownName(r.owner), ShownName(r.newOwner));
        }
        std::string operator()(const refusal::AttributeNotKept& r) const {
            if (!r.model.empty()) {
                return Filled<ModelAttributeNotKept>(r.model, ShownName(r.attribute), ShownName(r.maker));
            }
            return Filled<AttributeNotKeptText>(ShownName(r.attribute), ShownName(r.maker));
        }
        std::string operator()(const refusal::CtrlZBeforeEnd&) const { return std::string(CtrlZBeforeEndText); }
        std::string operator()(const refusal::BareLineFeed& r) const {
            return Filled<BareLineFeedText>(std::to_string(r.line), ShellWord(hostPath));
        }
    };
    // The visitor holds only a view of the path, which is enough because the visit ends before
    // this function returns.
    return std::visit(Sentences{hostPath}, reason);
}

std::string BoardNotWritable(const BoardOwners& owners, const std::vector<std::string>& args) {
    std::string words;
    // Each argument brings its own leading blank, so the format puts none after "tqimport" and a
    // run without arguments leaves no trailing one. The arguments --wait, 10 and my cal give "
    // --wait 10 'my cal'".
    for (const std::string& arg : args) words += " " + ShellWord(arg);
    const std::string board = ShownName(owners.board);
    const std::string caller = ShownName(owners.caller);
    const std::string directoryOwner = ShownName(owners.directoryOwner);
    if (owners.fileOwners.empty()) {
        // The owner goes in twice, escaped for the sentence and as a shell word for sudo.
        // ShellWord takes the raw name because it does its own escaping; the escaped form would
        // have its backslashes escaped again.
        return Filled<BoardNotWritableText>(board, caller, directoryOwner, ShellWord(owners.directoryOwner), words);
    }
    std::string fileOwners;
    for (size_t i = 0; i < owners.fileOwners.size(); ++i) {
        // The separator goes before each name but the first, and the last name gets the "and":
        // three owners read "a, b and c", two read "a and b", and a single one stands alone.
        if (i > 0) fileOwners += i + 1 == owners.fileOwners.size() ? ListAnd : ListComma;
        fileOwners += ShownName(owners.fileOwners[i]);
    }
    return Filled<BoardAndFilesNotWritable>(board, caller, directoryOwner, fileOwners, ShellWord(owners.directoryOwner),
                                            words);
}

std::string CannotAdd(uint16_t code, const std::string& hostPath) {
    // These two codes have sentences of their own that tell the user what to do next, so they are
    // tested before the general error text. The path matters only to that last case.
    if (code == platform::ReplacedFileChanged) return std::string(Changed);
    if (code == platform::ReplacedFileOpenForWriting) return std::string(OpenForWriting);
    return Filled<CannotAddText>(toolkit::PathErrorText(code, hostPath));
}

}  // namespace tqimport
