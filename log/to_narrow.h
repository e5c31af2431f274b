#pragma once

#include <string>
#include <string_view>

// The narrow form of a wide string for the diagnostic streams: one byte per UTF-16 code unit,
// the unit's own value for 0x00 to 0xFF and "?" for every other unit.
std::string to_narrow(std::u16string_view wide);
