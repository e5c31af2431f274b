// Numbers and texts laid end to end as bytes, to cross from a child process to its parent, and
// read back in the same order; a text is its length (a number of the width given) and its bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace byte_fields {

template <class Number>
void put_number(std::string& bytes, Number v) {
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class Length>
void put_text(std::string& bytes, const std::string& s) {
    put_number(bytes, static_cast<Length>(s.size()));
    bytes += s;
}

// Reads the fields back; once one runs past the end, `ok` is false and every later one is empty.
struct taker {
    const std::string& bytes;
    std::size_t at = 0;
    bool ok = true;

    template <class Number>
    Number number() {
        Number v{};
        if (!ok || at + sizeof v > bytes.size()) {
            ok = false;
            return v;
        }
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    template <class Length>
    std::string text() {
        const Length n = number<Length>();
        if (!ok || at + n > bytes.size()) {
            ok = false;
            return {};
        }
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
};

}  // namespace byte_fields
