/*
 * Both writers pass straight through to the platform's screen layer and hold no state.
 */
#include "runtime/console.h"

#include "platform/screen.h"

namespace runtime {

void ConsoleWrite(std::string_view text) { platform::WriteText(text); }

void ConsoleWriteLine(std::string_view text) {
    platform::WriteText(text);
    platform::WriteLineEnd();
}

}  // namespace runtime
