// The start of the process is declared host-neutrally in host_start.h; this
// name stays for the files that still include it.
#pragma once

#include "platform/host_start.h"
