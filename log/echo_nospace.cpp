/*
 * Writes each piece straight to a borrowed stream, passing wide text through to_narrow first, and
 * leaves the line end to the destructor.
 */
#include "log/echo_nospace.h"

#include <iostream>

#include "log/to_narrow.h"

echo_nospace::echo_nospace() : echo_nospace(std::cout) {}

// Only a reference is kept, so the stream must outlive this object.
echo_nospace::echo_nospace(std::ostream& line_stream) : stream(line_stream) {}

echo_nospace::~echo_nospace() { stream << '\n' << std::flush; }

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

echo_error_line::echo_error_line() : echo_nospace(std::cerr) {}
