/*
 * Turns percent escapes back into bytes, so "%20" becomes a space; a "%" without two characters
 * after it stays.
 */
#include "tests/scenarios/scenario_trash.h"

std::string percent_decoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}
