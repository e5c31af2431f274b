// Text between the core's UTF-16 and the UTF-8 that tests write, compare and print.
#pragma once

#include <string>

// A readable UTF-8 rendering of UTF-16 text for events and failure messages: a lone surrogate
// comes out in the three-byte form instead of failing, so that every name can be shown.
std::string utf8(const std::u16string& text);

// The UTF-16 form of UTF-8 text the tests wrote themselves. Bytes that are not UTF-8 are taken
// as they come (a stray continuation byte, a lead byte short of its continuations), never
// refused, so that a name of raw bytes still reaches the program.
std::u16string utf16(const std::string& text);
