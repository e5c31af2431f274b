// The bytes behind a trash info file's percent-encoded Path value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every %XX (either case of hex digit) becomes its byte; nothing when an escape is cut short or
// not hex, since such a value names no file and a test must see that instead of a guess.
std::optional<std::string> percent_decoded(std::string_view text);
