// TQIMPORT, the same entry on Linux and Windows: adds the entries of Unix
// calendar files to TQTODAY's events files.
#include <iostream>
#include <string>
#include <vector>

#include "tqimport/run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tqimport::RunTqImport(args, std::cout, std::cerr);
}
