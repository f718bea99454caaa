/*
 * Checks how a TQTODAY command line is sorted into parameters that look like switches but are
 * none, slash letters that mean nothing, and output paths whose slashes set switches by accident.
 * NoteParameters gathers the three lists in one ParameterNotes, and the line builders turn them
 * into sentences. The first test compares the lists, the second the finished sentences.
 */
#include "app/parameter_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Names = std::vector<std::string>;

struct Case {
    const char* what;
    Names parameters;
    Names notSwitches;
    Names unknownSwitches;
    Names outputPaths;  ///< each as the name, a blank, and the letters it set
};

Names PathsOf(const ParameterNotes& notes) {
    Names paths;
    for (const OutputPathNote& path : notes.outputPaths) paths.push_back(path.name + " " + path.switches);
    return paths;
}

// "/0" is expected in the first list but not in the second, and "/u/x" the other way round: /u is
// known and just the glued /x is not. The long path expects HBS although its slashes come in the
// order H, S, B, and its /W is not reported as unknown.
TEST(ParameterNotes, NameWhatTheSwitchesDidNotTakeAsMeant) {
    const std::vector<Case> cases = {
        {"switches written the Unix way",
         {"-O", "WELCOME2", "-S", "\"My", "Board\"", "-U"},
         {"-O", "-S", "-U"},
         {},
         {}},
        {"a digit for a letter", {"/0", "WELCOME2", "/S", "BBS"}, {"/0"}, {}, {}},
        {"--help", {"--help"}, {"--help"}, {}, {}},
        {"the words of the board's name are its own", {"/S", "-=Dragon=-", "-", "BBS", "/O", "W"}, {}, {}, {}},
        {"the output name is its own", {"/O", "-W", "/S", "BBS"}, {}, {}, {}},
        {"a lone dash and a lone slash are no switch forms", {"-", "/", "x//"}, {}, {}, {}},
        {"a letter that is no switch, alone and glued to one",
         {"/O", "W", "/S", "BBS", "/Y", "/u/x"},
         {"/Y"},
         {"/Y", "/x"},
         {}},
        {"a Linux path after /O",
         {"/O", "/home/sysop/board/WELCOME2", "/S", "BBS"},
         {},
         {},
         {"/home/sysop/board/WELCOME2 HBS"}},
        {"a path whose slashes set no switch", {"/O", "/tmp/x/WELCOME2", "/S", "BBS"}, {}, {}, {}},
        {"a well-formed night", {"/O", "WELCOME2", "/S", "Tarnwick's", "BBS", "/U", "/p"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParameterNotes notes = NoteParameters(c.parameters);
        EXPECT_EQ(notes.notSwitches, c.notSwitches);
        EXPECT_EQ(notes.unknownSwitches, c.unknownSwitches);
        EXPECT_EQ(PathsOf(notes), c.outputPaths);
    }
}

TEST(ParameterNotes, LinesNameEachInOneSentenceAndEscapeIt) {
    // The ESC byte must come out as the visible text \x1b, so that it does not act on the
    // terminal.
    ParameterNotes notes = NoteParameters({"-O\x1b[2J", "W", "/Y", "/q"});
    EXPECT_EQ(
        NotSwitchesLine("no output file name was given", notes),
        "tqtoday: no output file name was given: -O\\x1b[2J, /Y and /q look like switches but are none; TQTODAY's "
        "switches start with \"/\", as in /O WELCOME2 /S Tarnwick's BBS (man tqtoday lists them)");
    EXPECT_EQ(UnknownSwitchesLine(notes), "tqtoday: /Y and /q are no switches of TQTODAY, so they were ignored");
    EXPECT_EQ(UnknownSwitchesLine(NoteParameters({"/O", "W", "/Z"})),
              "tqtoday: /Z is no switch of TQTODAY, so it was ignored");
    EXPECT_EQ(NotSwitchesLine("no board name was given", NoteParameters({"--help"})),
              "tqtoday: no board name was given: --help looks like a switch but is none; TQTODAY's switches start "
              "with \"/\", as in /O WELCOME2 /S Tarnwick's BBS (man tqtoday lists them)");
    // With nothing to name, the result is empty even though a reason is passed in.
    EXPECT_EQ(NotSwitchesLine("no output file name was given", NoteParameters({"/S", "BBS"})), "");
    EXPECT_EQ(UnknownSwitchesLine(NoteParameters({"/O", "W"})), "");

    // The literal is split after \x1b because C is a hex digit and would be read as part of the
    // escape. The note is built by hand, so its letter S is not worked out from the path.
    EXPECT_EQ(OutputPathLine({"/srv/bbs/WEL\x1b"
                              "COME",
                              "S"}),
              "tqtoday: the output name /srv/bbs/WEL\\x1bCOME also set the switch /S, as TQTODAY takes every slash "
              "followed by a letter for a switch; write the name with backslashes, \\srv\\bbs\\WEL\\x1bCOME, or run "
              "tqtoday in the board's directory and give /O WEL\\x1bCOME");
}

}  // namespace
}  // namespace app
