#include "runtime/line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/text_file.h"

namespace runtime {
namespace {

using Scan = size_t (*)(const char*, size_t, size_t, core::Text&);

struct ScanPath {
    const char* name;
    Scan scan;
};

// Every way of scanning this processor can run, and the one ReadLine uses.
std::vector<ScanPath> HostPaths() {
    std::vector<ScanPath> paths = {{"by byte", TakeLineBytesByByte}, {"chosen", TakeLineBytes}};
#ifdef TQ_LINE_SCAN_SSE2
    paths.push_back({"SSE2", TakeLineBytesSse2});
#endif
#ifdef TQ_LINE_SCAN_AVX2
    if (HostHasAvx2()) paths.push_back({"AVX2", TakeLineBytesAvx2});
#endif
    return paths;
}

// A buffer of `end` bytes with `mark` at `at` (none when at == end) and only
// bytes that end nothing before it: LF, bytes of 0x80 and above, letters.
// After the mark come more CRs and Ctrl-Zs, which the scan must not reach.
std::string MarkedBuffer(size_t end, size_t at, char mark) {
    std::string buffer(end, 'x');
    for (size_t i = 0; i < at; ++i) buffer[i] = "ab\n\x80 \xFFz"[i % 7];
    if (at < end) buffer[at] = mark;
    for (size_t i = at + 1; i < end; ++i) buffer[i] = i % 2 == 0 ? CarriageReturn : EndOfTextMark;
    return buffer;
}

core::Text LineOf(size_t length) {
    core::Text line;
    for (size_t i = 0; i < length; ++i) line.chars[i] = static_cast<char>('A' + i % 26);
    line.length = static_cast<uint8_t>(length);
    return line;
}

// Every buffer length up to a text buffer's, every start in it, a CR or a
// Ctrl-Z at every place from there (or none), into an empty line, a line
// nearly full and a full one: each path stops where the mark is and keeps
// what fits of the bytes before it.
TEST(LineScan, EveryPathStopsAtTheFirstCrOrCtrlZAndKeepsWhatFits) {
    const std::vector<ScanPath> paths = HostPaths();
    for (const size_t before : {size_t{0}, size_t{200}, LineCapacity}) {
        for (size_t end = 0; end <= TextBufferSize; ++end) {
            for (size_t from = 0; from <= end; ++from) {
                for (size_t at = from; at <= end; ++at) {
                    for (const char mark : {CarriageReturn, EndOfTextMark}) {
                        const std::string buffer = MarkedBuffer(end, at, mark);
                        const core::Text start = LineOf(before);
                        const size_t kept = std::min(at - from, LineCapacity - before);
                        const std::string expected = std::string(start.View()) + buffer.substr(from, kept);
                        for (const ScanPath& path : paths) {
                            core::Text line = start;
                            const size_t stop = path.scan(buffer.data(), from, end, line);
                            if (stop != at || line.View() != expected) {
                                FAIL() << path.name << ": end " << end << ", from " << from << ", mark at " << at
                                       << ", line of " << before << ": stopped at " << stop << ", kept "
                                       << line.Length();
                            }
                        }
                    }
                }
            }
        }
    }
}

// A line over 255 characters that runs across buffers: the scan of the
// next buffer keeps only what is left of the capacity.
TEST(LineScan, EveryPathCapsALineThatRunsAcrossBuffers) {
    const std::string buffer = MarkedBuffer(TextBufferSize, TextBufferSize, CarriageReturn);
    for (const ScanPath& path : HostPaths()) {
        core::Text line;
        EXPECT_EQ(path.scan(buffer.data(), 0, TextBufferSize, line), TextBufferSize) << path.name;
        EXPECT_EQ(path.scan(buffer.data(), 0, TextBufferSize, line), TextBufferSize) << path.name;
        EXPECT_EQ(path.scan(buffer.data(), 0, TextBufferSize, line), TextBufferSize) << path.name;
        EXPECT_EQ(line.View(), (buffer + buffer + buffer).substr(0, LineCapacity)) << path.name;
    }
}

}  // namespace
}  // namespace runtime
