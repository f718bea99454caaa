#include "platform/processor.h"

namespace platform {

bool ProcessorHasAvx2() {
#if defined(__GNUC__) && defined(__x86_64__)
    // The processor model is read first: a call from a static initialiser
    // may come before the compiler's own set-up of it.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

}  // namespace platform
