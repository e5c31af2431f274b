// The terminal dialog's prompts, which a test typing answers waits for: the dialog drops keys
// typed before its prompt shows.
#pragma once

#include <string_view>

// How many prompts the screen holds.
inline int prompt_count(std::string_view screen) {
    int count = 0;
    for (const std::string_view prompt : {"[O]K: ", "[O]K / [C]ancel: ", "[Y]es / [N]o / [C]ancel: "})
        for (std::size_t at = screen.find(prompt); at != std::string_view::npos; at = screen.find(prompt, at + 1))
            ++count;
    return count;
}
