// A companion program's end at a break (Ctrl-C, SIGTERM, SIGHUP), which the
// platform acts on at the next file call: the program's clean-up runs, what
// it reported so far is written out, the break is said on standard error,
// and the process ends with the break's exit code.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

namespace toolkit {

/// While it lives, a break ends the program so: `cleanUp` (if any) runs,
/// `out` is flushed and "PROGRAM: WORDS" goes to `err`. Its end lets the
/// platform's break handler go, so that nothing of a run that is over is
/// used. One at a time.
class BreakEnding {
public:
    BreakEnding(std::string_view program, std::string_view words, std::ostream& out, std::ostream& err,
                std::function<void()> cleanUp = {});
    ~BreakEnding();
    BreakEnding(const BreakEnding&) = delete;
    BreakEnding& operator=(const BreakEnding&) = delete;

private:
    static void EndAtBreak();

    std::string_view program;
    std::string_view words;
    std::ostream& out;
    std::ostream& err;
    std::function<void()> cleanUp;
};

/// No ending at a break, and no break handler: as a fresh process has it.
void ForgetBreakEnding();

}  // namespace toolkit
