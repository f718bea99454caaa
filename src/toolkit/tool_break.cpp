#include "toolkit/tool_break.h"

#include <utility>

#include "platform/dos_services.h"
#include "toolkit/tool_messages.h"

namespace toolkit {
namespace {

// The ending of the run under way, for the platform's break handler, which
// takes no argument; none outside a run.
const BreakEnding* Current = nullptr;

}  // namespace

BreakEnding::BreakEnding(std::string_view program, std::string_view words, std::ostream& out, std::ostream& err,
                         std::function<void()> cleanUp)
    : program(program), words(words), out(out), err(err), cleanUp(std::move(cleanUp)) {
    Current = this;
    platform::SetBreakHandler(&BreakEnding::EndAtBreak);
}

BreakEnding::~BreakEnding() {
    if (Current == this) ForgetBreakEnding();
}

void BreakEnding::EndAtBreak() {
    if (const BreakEnding* ending = Current) {
        if (ending->cleanUp) ending->cleanUp();
        ending->out.flush();
        ending->err << ErrorLine(ending->program, ending->words) << '\n' << std::flush;
    }
    platform::TerminateProcess(platform::BreakExitCode);
}

void ForgetBreakEnding() {
    Current = nullptr;
    platform::SetBreakHandler(nullptr);
}

}  // namespace toolkit
