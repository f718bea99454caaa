// The scan of a line's bytes in a text file's buffer, for ReadLine: the bytes
// up to the first CR or Ctrl-Z are taken into the line (what still fits of
// them), and the scan says where it stopped.
//
// There are three ways to scan, which give the same lines: a byte at a time
// (every host), sixteen bytes at a time with SSE2 (every x86-64) and
// thirty-two at a time with AVX2 (x86-64 processors that have it, found out
// at run time). TakeLineBytes uses the widest one the processor has; the
// others are here so that the tests can run each one on the same bytes.
#pragma once

#include <cstddef>

#include "core/capped_text.h"

namespace runtime {

/// Takes into `line` the bytes of buffer[from, end) that come before the
/// first CR or Ctrl-Z (all of them when there is none; only what still fits
/// in the line), and gives where it stopped: at that CR or Ctrl-Z, or at end.
size_t TakeLineBytes(const char* buffer, size_t from, size_t end, core::Text& line);

/// The same, a byte at a time.
size_t TakeLineBytesByByte(const char* buffer, size_t from, size_t end, core::Text& line);

#if defined(__SSE2__) || defined(_M_X64)
#define TQ_LINE_SCAN_SSE2 1
/// The same, sixteen bytes at a time (SSE2).
size_t TakeLineBytesSse2(const char* buffer, size_t from, size_t end, core::Text& line);
#endif

#if defined(TQ_LINE_SCAN_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define TQ_LINE_SCAN_AVX2 1
/// Whether this processor runs AVX2 instructions.
bool HostHasAvx2();

/// The same, thirty-two bytes at a time (AVX2). Only where HostHasAvx2().
size_t TakeLineBytesAvx2(const char* buffer, size_t from, size_t end, core::Text& line);
#endif

}  // namespace runtime
