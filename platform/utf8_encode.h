// The UTF-8 form of one code point, built on every platform: the POSIX layer spells names for
// the kernel with it, and the test table renders its events with it.
#pragma once

#include <cstdint>
#include <string>

// Appends the one to four bytes of `code_point` (at most U+10FFFF). A lone surrogate comes out
// in the three-byte form; callers that must refuse one check before.
void append_utf8(std::string& out, std::uint32_t code_point);
