// Any keyboard input: the key decoding never takes a byte past those given,
// gives a key or passes over bytes once no more can come, and reads the
// same however the bytes arrive. A sequence cut short waits for more (or,
// once nothing more came, reads as a key of at most the bytes it has), and
// a sequence decided stays so when more bytes follow. The input's first
// byte says where the run is cut.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/terminal_codes.h"

namespace {

using platform::KeyDecode;

bool Same(const KeyDecode& a, const KeyDecode& b) {
    if (a.status != b.status || a.used != b.used || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        if (a.codes[i] != b.codes[i]) return false;
    }
    return true;
}

void ExpectSound(const KeyDecode& d, std::string_view bytes, bool timedOut) {
    if (d.status == KeyDecode::NeedMore) {
        fuzz::Expect(!timedOut, "once no more bytes come, a sequence reads as what it has");
        return;
    }
    fuzz::Expect(d.used >= 1 && static_cast<size_t>(d.used) <= bytes.size(), "no byte is taken past those given");
    if (d.status == KeyDecode::Key) fuzz::Expect(d.count == 1 || d.count == 2, "a key is one or two codes");
    if (d.status == KeyDecode::Ignore) fuzz::Expect(d.count == 0, "bytes passed over give no code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t cut = 1 + data[0] % (size - 1);
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // The run read key by key, as the terminal reads a buffer that holds it
    // all: every key is decided by the bytes given.
    while (!rest.empty()) {
        const KeyDecode whole = platform::DecodeKey(rest, false);
        ExpectSound(whole, rest, false);
        const KeyDecode timed = platform::DecodeKey(rest, true);
        ExpectSound(timed, rest, true);
        if (whole.status != KeyDecode::NeedMore) {
            fuzz::Expect(Same(whole, timed), "a sequence decided reads the same whether or not more may come");
            // Cut short within it, it waits, or reads as at most what it has.
            for (size_t k = 1; k < static_cast<size_t>(whole.used); ++k) {
                const std::string_view part = rest.substr(0, k);
                fuzz::Expect(platform::DecodeKey(part, false).status == KeyDecode::NeedMore,
                             "a sequence cut short waits for the rest");
                ExpectSound(platform::DecodeKey(part, true), part, true);
            }
        }
        // Decided on fewer bytes (the run cut where the input says), the
        // key stays the one the whole run gives.
        if (cut < rest.size()) {
            const std::string_view part = rest.substr(0, cut);
            const KeyDecode early = platform::DecodeKey(part, false);
            ExpectSound(early, part, false);
            if (early.status != KeyDecode::NeedMore) {
                fuzz::Expect(Same(early, whole), "a sequence decided stays so when more bytes follow");
            }
        }
        rest.remove_prefix(static_cast<size_t>(timed.used));
    }
    return 0;
}
