// The text that names a DOS or I/O code in the tools' messages.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

/// "DOS error 2: file not found" (the number alone for a code without a name).
std::string DosErrorText(uint16_t error);

}  // namespace toolkit
