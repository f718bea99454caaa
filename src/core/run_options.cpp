#include "core/run_options.h"

namespace core {

RunOptions Options;

}  // namespace core
