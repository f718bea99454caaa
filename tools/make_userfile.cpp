// make_userfile LIST OUTPUT: builds a board's user file (TQUSERS.DAT) from a
// readable list, one user per line: "MM/DD/YY", a tab, the user's name.
// Lines that are empty or start with "#" are skipped. Each user becomes one
// 315-byte record with the name (length-prefixed) at offset 0 and the birth
// date (length-prefixed) at offset 105; every other byte is 0.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr size_t RecordSize = 315;
constexpr size_t NameOffset = 0;
constexpr size_t NameCapacity = 104;
constexpr size_t BirthDateOffset = 105;
constexpr size_t BirthDateCapacity = 8;

void PutField(std::array<char, RecordSize>& record, size_t offset, const std::string& text, size_t capacity) {
    const size_t length = text.size() < capacity ? text.size() : capacity;
    record[offset] = static_cast<char>(length);
    text.copy(record.data() + offset + 1, length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_userfile LIST OUTPUT\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "make_userfile: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    std::string line;
    int lineNumber = 0;
    while (std::getline(list, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNumber << ": no tab between birth date and name\n";
            return 1;
        }
        std::array<char, RecordSize> record{};
        PutField(record, NameOffset, line.substr(tab + 1), NameCapacity);
        PutField(record, BirthDateOffset, line.substr(0, tab), BirthDateCapacity);
        out.write(record.data(), record.size());
    }
    out.close();
    if (!out) {
        std::cerr << "make_userfile: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
