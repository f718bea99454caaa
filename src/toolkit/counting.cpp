/*
 * Zero takes the plural word too: 0 gives "0 lines".
 */
#include "toolkit/counting.h"

namespace toolkit {

std::string Count(size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace toolkit
