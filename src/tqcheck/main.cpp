// TQCHECK, the same entry on Linux and Windows: checks TQTODAY's events files
// and reports what TQTODAY would pass over, cut or misread.
#include <iostream>
#include <string>
#include <vector>

#include "tqcheck/run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tqcheck::RunTqCheck(args, std::cout, std::cerr);
}
