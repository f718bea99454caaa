// The run of one read, for every host: a read into a buffer of the handle's
// own, which stays as it is until that handle's next run.
#include <array>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"

namespace platform {
namespace {

std::array<std::array<char, MaxRunBlock>, HandleTableSize> Blocks;

}  // namespace

uint16_t ReadOneBlockRun(DosHandle handle, uint16_t block, char*& bytes, uint16_t& bytesRead) {
    bytesRead = 0;
    if (handle >= HandleTableSize) return DosInvalidHandle;
    if (block > MaxRunBlock) return DosInvalidFunction;
    bytes = Blocks[handle].data();
    return ReadHandle(handle, bytes, block, bytesRead);
}

}  // namespace platform
