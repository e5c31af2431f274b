#include "log/echo_nospace.h"

#include <iostream>

#include "log/to_narrow.h"

echo_nospace::echo_nospace(bool use_error_stream)
    : stream(use_error_stream ? std::cerr : std::cout), end_line_pending(true) {}

echo_nospace::~echo_nospace() {
    if (end_line_pending) stream << '\n' << std::flush;
}

echo_nospace& echo_nospace::operator<<(const char* text) {
    stream << text;
    return *this;
}

echo_nospace& echo_nospace::operator<<(const std::u16string& wide) {
    stream << to_narrow(wide);
    return *this;
}

echo_nospace& echo_nospace::operator<<(const char16_t* wide) {
    stream << to_narrow(wide);
    return *this;
}

echo_nospace& echo_nospace::operator<<(std::int32_t number) {
    stream << number;
    return *this;
}
