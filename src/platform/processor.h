// What the processor can do beyond the instructions that every processor of
// the build's kind has, found out at run time, for the few places that use
// wider instructions where they are there.
#pragma once

namespace platform {

/// Whether the processor runs AVX2 instructions (false where the build
/// cannot tell). Found out at the first call, at any time, even before main.
bool ProcessorHasAvx2();

}  // namespace platform
