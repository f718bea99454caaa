#include "runtime/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/processor.h"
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
    if (platform::ProcessorHasAvx2()) paths.push_back({"AVX2", TakeLineBytesAvx2});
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

// ---- The stops of a whole buffer ---------------------------------------

using FindStops = LineStops (*)(const char*);

struct StopsPath {
    const char* name;
    FindStops find;
};

std::vector<StopsPath> HostStopsPaths() {
    std::vector<StopsPath> paths = {{"by word", FindLineStopsByWord}, {"chosen", FindLineStops}};
#ifdef TQ_LINE_SCAN_SSE2
    paths.push_back({"SSE2", FindLineStopsSse2});
#endif
#ifdef TQ_LINE_SCAN_AVX2
    if (platform::ProcessorHasAvx2()) paths.push_back({"AVX2", FindLineStopsAvx2});
#endif
    return paths;
}

LineStops StopsByByte(const std::string& buffer) {
    LineStops stops{};
    for (size_t i = 0; i < TextBufferSize; ++i) {
        if (buffer[i] == CarriageReturn || buffer[i] == EndOfTextMark) stops.words[i / 64] |= uint64_t{1} << (i % 64);
    }
    return stops;
}

// A CR or Ctrl-Z alone at every place, with bytes that differ from them by
// one bit or are their neighbours around it (the word path's carries), and
// random buffers of those bytes: every path finds every stop and no other.
TEST(LineStops, EveryPathFindsEveryCrAndCtrlZ) {
    const std::string near("\x0C\x0E\x19\x1B\x8D\x9A\x00\xFF\n", 9);
    std::vector<std::string> buffers;
    for (size_t at = 0; at < TextBufferSize; ++at) {
        for (const char mark : {CarriageReturn, EndOfTextMark}) {
            std::string buffer(TextBufferSize, near[at % near.size()]);
            buffer[at] = mark;
            buffers.push_back(buffer);
        }
    }
    std::mt19937 random(7);
    const std::string alphabet = near + CarriageReturn + EndOfTextMark + 'a';
    for (int n = 0; n < 2000; ++n) {
        std::string buffer(TextBufferSize, ' ');
        for (char& c : buffer) c = alphabet[random() % alphabet.size()];
        buffers.push_back(buffer);
    }
    for (const std::string& buffer : buffers) {
        const LineStops expected = StopsByByte(buffer);
        for (const StopsPath& path : HostStopsPaths()) {
            const LineStops found = path.find(buffer.data());
            if (found.words[0] != expected.words[0] || found.words[1] != expected.words[1]) {
                FAIL() << path.name << " on a buffer with stops " << std::hex << expected.words[1] << ":"
                       << expected.words[0] << " found " << found.words[1] << ":" << found.words[0];
            }
        }
    }
}

TEST(LineStops, NextStopIsTheFirstAtOrAfterAPlace) {
    std::string buffer(TextBufferSize, 'a');
    for (const size_t at : {0, 5, 63, 64, 100, 127}) buffer[at] = CarriageReturn;
    const LineStops stops = StopsByByte(buffer);
    // clang-format off
    const std::vector<std::pair<size_t, size_t>> cases = {
        {0, 0}, {1, 5}, {5, 5}, {6, 63}, {63, 63}, {64, 64}, {65, 100}, {101, 127}, {127, 127}};
    // clang-format on
    for (const auto& [from, next] : cases) EXPECT_EQ(NextLineStop(stops, from), next) << "from " << from;
    EXPECT_EQ(NextLineStop(LineStops{{0, 0}}, 0), TextBufferSize);
    EXPECT_EQ(NextLineStop(LineStops{{1, 0}}, 1), TextBufferSize);
    EXPECT_EQ(NextLineStop(LineStops{{0, uint64_t{1} << 63}}, 3), TextBufferSize - 1);
}

}  // namespace
}  // namespace runtime
