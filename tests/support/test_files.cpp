/*
 * Writes and reads whole files in binary mode, so the bytes come back as they were written,
 * without line ending translation on Windows.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u16string wide_path(const fs::path& p) { return p.u16string(); }
