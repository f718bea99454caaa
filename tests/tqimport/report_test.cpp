/*
 * Compares the texts that the import shows its user with expected strings, character for
 * character: refusals, calendar and month summaries, a skipped line, and the advice for a board
 * the user may not write. The inputs are built in the tests themselves and handed to the report
 * functions, which return the text instead of printing it. Refusals go through one table that
 * pairs each value with its whole sentence, and the rows about the lock file start from common
 * facts and change only what they are about. The tests share no state that changes, so they can
 * run in any order.
 */
#include "tqimport/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"

namespace tqimport {
namespace {

// The expected texts in the table spell this path out again, so a change here needs the same
// change in every row about the lock.
constexpr std::string_view LockPath = "/srv/bbs/.tqimport.lock";

// Sets only the path and the owner and leaves the other facts at their defaults. The rows for a
// held lock and for DOS error 5 use it unchanged, and their texts name the path but not the owner.
platform::LockFileFacts LockFile() {
    platform::LockFileFacts file;
    file.path = LockPath;
    file.owner = "mallory";
    return file;
}

// Changes a fresh copy, so what one row sets cannot reach another. The parameter is a plain
// function pointer, to which a lambda converts only if it captures nothing; that lets a row write
// its change in place inside the table.
platform::LockFileFacts LockFileWith(void (*change)(platform::LockFileFacts&)) {
    platform::LockFileFacts file = LockFile();
    change(file);
    return file;
}

// Every refusal as the sysop reads it, each value in its place: a value in
// the wrong place or a piece of a sentence lost shows here.
TEST(ReportTest, EachRefusalIsOneWholeSentence) {
    using platform::FileKind;
    using platform::WriteBlock;
    struct Case {
        // Holds one alternative at a time, std::monostate among them, which stands for no refusal
        // and gives an empty text.
        Refusal refusal;
        std::string text;
    };
    // An alternative has several rows where its values choose the sentence. LockNotTaken gives the
    // DOS error for code 5, but with LockFileRefused the facts decide the reason. An empty last
    // value in OwnerNotKept or AttributeNotKept speaks of a file that exists, while TODAY.DEC
    // there speaks of a missing file made like that one. LinkNotFollowed words it differently when
    // the importing user and the directory's owner are the same.
    const Case cases[] = {
        {refusal::LockHeld{LockFile()},
         "the board's lock /srv/bbs/.tqimport.lock is held (by another import, or by another program of someone who "
         "may write the board) and was not let go in time; nothing added, try again later"},
        {refusal::LockNotTaken{platform::DosAccessDenied, LockFile()},
         "cannot take the board's lock /srv/bbs/.tqimport.lock (DOS error 5: access denied)"},
        {refusal::LockNotTaken{platform::LockFileRefused,
                               LockFileWith([](platform::LockFileFacts& f) { f.symbolicLink = true; })},
         "the board's lock file /srv/bbs/.tqimport.lock is a symbolic link of mallory, so it is not used; nothing "
         "added (remove it to import)"},
        {refusal::LockNotTaken{platform::LockFileRefused,
                               LockFileWith([](platform::LockFileFacts& f) { f.kind = FileKind::Fifo; })},
         "the board's lock file /srv/bbs/.tqimport.lock is a FIFO (named pipe) of mallory, so it is not used; "
         "nothing added (remove it to import)"},
        {refusal::LockNotTaken{platform::LockFileRefused,
                               LockFileWith([](platform::LockFileFacts& f) { f.links = 2; })},
         "the board's lock file /srv/bbs/.tqimport.lock has 2 names (hard links), so it is not used; nothing added "
         "(remove it to import)"},
        {refusal::LockNotTaken{platform::LockFileRefused, LockFileWith([](platform::LockFileFacts& f) {
                                   // Both modes are octal and both appear in the sentence. 0666
                                   // has the bits 0022 beyond 0644, write for group and others,
                                   // and that excess is what the refusal is about.
                                   f.mode = 0666;
                                   f.allowedMode = 0644;
                               })},
         "the board's lock file /srv/bbs/.tqimport.lock of mallory has the mode 0666, which lets users open it whom "
         "the board's directory does not let write (at most 0644), and any of them could hold the board, so it is "
         "not used; nothing added (remove it to import)"},
        {refusal::LinkNotFollowed{{"TODAY.JUL", "mallory", "bbs", "sysop"}},
         "the symbolic link TODAY.JUL belongs to mallory and stands in a directory that others can write, where "
         "only a link of the importing user sysop or of the directory's owner bbs is followed; nothing added"},
        {refusal::LinkNotFollowed{{"TODAY.JUL", "mallory", "bbs", "bbs"}},
         "the symbolic link TODAY.JUL belongs to mallory and stands in a directory that others can write, where "
         "only a link of the importing user bbs (the directory's owner too) is followed; nothing added"},
        {refusal::Failed{platform::DosAccessDenied}, "cannot add to it (DOS error 5: access denied)"},
        {refusal::Failed{platform::ReplacedFileChanged},
         "someone else changed it while the import wrote it, and it was kept as they left it; nothing added, run "
         "the import again"},
        {refusal::Failed{platform::ReplacedFileOpenForWriting},
         "another program has it open for writing and did not close it within the import's wait (--wait), and "
         "what it wrote after the import would be lost; nothing added, run the import again when that program is "
         "done"},
        {refusal::ModelNotRead{"TODAY.JUL", platform::DosAccessDenied},
         "it is missing, and TODAY.JUL, which a new file is made like, could not be read (DOS error 5: access "
         "denied); nothing added"},
        {refusal::NotAFile{FileKind::Directory}, "it is a directory, not a file; nothing added"},
        {refusal::WriteBlocked{WriteBlock::ReadOnlyFileSystem}, "it is on a read-only file system; nothing added"},
        {refusal::WriteBlocked{WriteBlock::AppendOnly},
         "it is marked append-only (chattr +a), so no new file may take its place; nothing added"},
        {refusal::WriteBlocked{WriteBlock::Immutable},
         "it is marked immutable (chattr +i), so no new file may take its place; nothing added"},
        {refusal::ManyNames{3}, "it has 3 names (hard links), which a new file in its place would part; nothing added"},
        {refusal::DirectoryNotWritable{"/srv/it's"},
         "its directory '/srv/it'\\''s' is not writable, so no new file can be made there; nothing added"},
        {refusal::OwnerNotKept{"bbs:bbs", "sysop:sysop", ""},
         "it belongs to bbs:bbs and a new file in its place would belong to sysop:sysop (only its owner, in its "
         "group, or root can keep them); nothing added"},
        {refusal::OwnerNotKept{"bbs:bbs", "sysop:sysop", "TODAY.DEC"},
         "it is missing, and a new file made like TODAY.DEC, which belongs to bbs:bbs, would belong to sysop:sysop "
         "(only its owner, in its group, or root can keep them); nothing added"},
        {refusal::AttributeNotKept{"security.board", "bbs", ""},
         "it has the extended attribute security.board, which a new file made by bbs could not keep (only root can "
         "give a file such an attribute); nothing added"},
        {refusal::AttributeNotKept{"security.board", "bbs", "TODAY.DEC"},
         "it is missing, and TODAY.DEC, which a new file is made like, has the extended attribute security.board, "
         "which a new file made by bbs could not keep (only root can give a file such an attribute); nothing "
         "added"},
        {refusal::CtrlZBeforeEnd{},
         "a Ctrl-Z stands before the end of the file, so lines added behind it would never be read; nothing added "
         "(tqcheck shows where)"},
        {refusal::BareLineFeed{7},
         "line 7 has an LF line end without CR, which TQTODAY does not take as a line end (tqcheck shows what it "
         "reads instead); nothing added: convert the file to CR LF line ends first, e.g. unix2dos -f -F "
         "/srv/bbs/TODAY.JUL"},
        {std::monostate{}, ""},
    };
    for (const Case& c : cases) {
        // The path shows only in the unix2dos command of the BareLineFeed row; the other sentences
        // say "it" or carry their own names. The index printed on failure is that of the
        // alternative, not of the row, so rows of one alternative are told apart by their texts.
        EXPECT_EQ(RefusalText(c.refusal, "/srv/bbs/TODAY.JUL"), c.text) << c.refusal.index();
    }
    // A name from outside is escaped, and one that no shell word shows as
    // it is becomes a $'...' word.
    EXPECT_EQ(RefusalText(refusal::LinkNotFollowed{{"a\x1b[2J", "mallory", "bbs", "bbs"}}, ""),
              "the symbolic link a\\x1b[2J belongs to mallory and stands in a directory that others can write, where "
              "only a link of the importing user bbs (the directory's owner too) is followed; nothing added");
    // The quote alone would give the '\'' form, as in the row for /srv/it's; the line feed is what
    // forces the $'...' word, where the quote becomes \' and the line feed \x0a.
    EXPECT_EQ(RefusalText(refusal::BareLineFeed{1}, "it's\n"),
              "line 1 has an LF line end without CR, which TQTODAY does not take as a line end (tqcheck shows what "
              "it reads instead); nothing added: convert the file to CR LF line ends first, e.g. unix2dos -f -F "
              "$'it\\'s\\x0a'");
}

TEST(ReportTest, SummariesNameWhatElseTheyCountedOnlyWhenThereIsSome) {
    // The values go in by position, in the order of the fields and not of the sentence: the third,
    // 4, is printed as lines in other date forms, and the fifth, 3, as comment lines. A field
    // added in between shifts the ones behind it.
    CalendarCounts counts{1, 2, 4, 7, 3, 5, 6, 8, 9, 10};
    // Read in order, the sentence counts from 1 to 12, so two exchanged counts show at once.
    // EntryTally gives its second value, 11, before its first, 12.
    EXPECT_EQ(CalendarSummary("cal", counts, EntryTally{12, 11}),
              "cal: 1 entry, 2 continuation lines, 3 comment lines; skipped: 4 lines in other date forms, 5 "
              "preprocessor lines, 6 other lines, 7 lines dated days that do not exist, 8 lines CP437 cannot show; 9 "
              "lines longer than 16384 bytes, cut there; 10 files included; 11 entries longer than a day's 50 lines, "
              "cut there; 12 texts not in UTF-8 (characters above 127 became '?')");
    // The first six counts are printed even at zero, with plural nouns; the clauses for the other
    // six disappear.
    EXPECT_EQ(CalendarSummary("cal", CalendarCounts{}, EntryTally{}),
              "cal: 0 entries, 0 continuation lines, 0 comment lines; skipped: 0 lines in other date forms, 0 "
              "preprocessor lines, 0 other lines");
    EXPECT_EQ(SkippedLine("cal", 3, "no date"), "cal:3: skipped: no date");

    // A fresh MonthImport counts nothing, and its summary still gives the added and the present
    // lines.
    MonthImport month;
    EXPECT_EQ(MonthSummary("TODAY.JUL", month), "TODAY.JUL: 0 lines added, 0 already there");
    month.added = 1;
    month.present = 2;
    // Once above zero, this count and the next each add a clause; 1 here checks the singular
    // "line", and 2 below the plural "entries".
    month.repeated = 1;
    month.dayFull = 2;
    EXPECT_EQ(MonthSummary("TODAY.JUL", month),
              "TODAY.JUL: 1 line added, 2 already there, 1 line twice in the input, 2 entries left out (a day holds "
              "at most 50 entries of a kind)");
}

TEST(ReportTest, ABoardNotWritableNamesItsOwnersAndTheCommandToRun) {
    // The last argument holds a space, so it must come back quoted in the command, while the
    // others stay bare.
    const std::vector<std::string> args{"--into", "/srv/bbs", "my calendar"};
    // The command names bbs, the directory's owner, although ann and joe own month files too.
    EXPECT_EQ(BoardNotWritable({"/srv/bbs", "sysop", "bbs", {"bbs", "ann", "joe"}}, args),
              "/srv/bbs: the user sysop may not write this board, whose directory belongs to bbs and whose month "
              "files belong to bbs, ann and joe; no month file changed: import as its owner, sudo -u bbs tqimport "
              "--into /srv/bbs 'my calendar'");
    // With no owners of month files the whole clause about them goes, not just the names. The
    // command repeats the arguments as given, so no --into appears for the board ".".
    EXPECT_EQ(BoardNotWritable({".", "sysop", "bbs", {}}, {"cal"}),
              ".: the user sysop may not write this board, whose directory belongs to bbs; no month file changed: "
              "import as its owner, sudo -u bbs tqimport cal");
}

}  // namespace
}  // namespace tqimport
