#include "runtime/program_end.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/link_refusal.h"
#include "platform/one_line_text.h"
#include "platform/screen.h"
#include "runtime/error_words.h"
#include "runtime/io_result.h"

namespace runtime {

ExitProcedure ExitProc = nullptr;
std::string_view ProgramName;

namespace {

constexpr std::string_view RuntimeErrorText = "Runtime error ";
constexpr std::string_view AtText = " at ";
constexpr char AddressSeparator = ':';
constexpr std::string_view MessageEnd = ".\r\n";
constexpr std::string_view HexDigits = "0123456789ABCDEF";
constexpr uint16_t LowByte = 0xFF;
constexpr std::string_view SubjectSeparator = ": ";
constexpr std::string_view ErrorNumberText = "run-time error ";
constexpr std::string_view NumberOpen = " (";
constexpr std::string_view NumberClose = ")";
constexpr std::string_view ReasonSeparator = ": ";

struct EndState {
    bool withError = false;
    uint16_t errorCode = 0;
    PlaceAddress errorAddress{};
    std::string fileName;  ///< a copy: the exit procedures may change what it was taken from
    /// Why the host refused the file, when it refused a symbolic link on
    /// the way (platform/link_refusal.h); empty otherwise.
    std::string linkReason;
};

// Runs the chain: each procedure is taken off before it runs, and puts back
// the one it replaced.
void RunExitProcedures() {
    while (ExitProc != nullptr) {
        const ExitProcedure procedure = ExitProc;
        // Cleared before the call, because the procedure itself may put its predecessor back;
        // clearing afterwards would cut off the rest of the chain.
        ExitProc = nullptr;
        DiscardIoResult();
        procedure();
    }
}

void WriteOut(std::string_view text) {
    for (char c : text) platform::WriteStandardOutput(c);
}

// Keeps leading zeros and the last three digits: 5 prints as 005, 1234 as 234.
void WriteDecimal3(uint16_t value) {
    const std::array<char, 3> digits = {static_cast<char>('0' + value / 100 % 10),
                                        static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    WriteOut({digits.data(), digits.size()});
}

void WriteHex4(uint16_t value) {
    // The highest digit goes first: 0x01A7 is shifted by 12, 8, 4 and 0, giving 01A7.
    for (int shift = 12; shift >= 0; shift -= 4) {
        platform::WriteStandardOutput(HexDigits[(value >> shift) & 0xF]);
    }
}

// The line that tells the operator what went wrong, in the way of the
// host's own tools: "tqtoday: TODAY.JUL: file not found (run-time error 2)",
// and for a symbolic link that the host would not follow, which one, whose
// and why: "...: access denied (run-time error 5): X.BBS is a symbolic link
// of ...". The file's name came from the command line: it is escaped, so
// that the line stays one plain line (the link's reason is escaped already).
std::string ErrorExplanation(uint16_t code, std::string_view fileName, std::string_view linkReason) {
    std::string line(ProgramName);
    line += SubjectSeparator;
    line += platform::EscapedDosNameForOneLine(fileName);
    line += SubjectSeparator;
    const std::string_view words = ErrorWords(code);
    const std::string number = std::string(ErrorNumberText) + std::to_string(code);
    if (words.empty()) {
        line += number;
    } else {
        line += words;
        line += NumberOpen;
        line += number;
        line += NumberClose;
    }
    if (!linkReason.empty()) {
        line += ReasonSeparator;
        line += linkReason;
    }
    return line;
}

[[noreturn]] void EndProgram(uint8_t exitCode, const EndState& state) {
    RunExitProcedures();
    platform::CloseConsole();
    if (state.withError) {
        WriteOut(RuntimeErrorText);
        WriteDecimal3(state.errorCode);
        WriteOut(AtText);
        WriteHex4(state.errorAddress.segment);
        platform::WriteStandardOutput(AddressSeparator);
        WriteHex4(state.errorAddress.offset);
        WriteOut(MessageEnd);
        platform::WriteStandardErrorLine(ErrorExplanation(state.errorCode, state.fileName, state.linkReason));
    }
    platform::TerminateProcess(exitCode);
}

void OnBreak() { Halt(platform::BreakExitCode); }

}  // namespace

void StartProgram() { platform::SetBreakHandler(&OnBreak); }

void Halt(uint8_t exitCode) { EndProgram(exitCode, EndState{}); }

void RunError(uint16_t code, ErrorPlace place, std::string_view fileName) {
    // Taken before the exit procedures run: the refusal is that of the last
    // open or create, which is the one that failed with access denied.
    const std::string linkReason =
        code == platform::DosAccessDenied ? platform::LinkRefusalReason(platform::LastLinkRefusal()) : std::string();
    EndProgram(static_cast<uint8_t>(code & LowByte),
               EndState{true, code, AddressOf(place), std::string(fileName), linkReason});
}

void IoCheck(ErrorPlace place, std::string_view fileName) {
    if (IoPending()) RunError(IoResult(), place, fileName);
}

}  // namespace runtime
