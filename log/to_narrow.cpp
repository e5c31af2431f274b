#include "log/to_narrow.h"

// The classic locale narrows a code unit from 0x00 to 0xFF to the byte of the same value and
// every other unit to the default "?". That rule is applied here directly rather than through
// the locale's facet, whose wide type and table differ between C runtimes (glibc's classic
// facet narrows only 0x00 to 0x7F), so that every build writes the same bytes.
std::string to_narrow(std::u16string_view wide) {
    std::string narrow;
    narrow.reserve(wide.size());
    for (const char16_t unit : wide)
        narrow.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    return narrow;
}
