#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// One diagnostic line on the standard output stream, alive for one scope: the pieces follow
// each other with nothing between them, and the line is ended and flushed when the object goes
// out of scope.
class echo_nospace {
public:
    echo_nospace();
    ~echo_nospace();
    echo_nospace(const echo_nospace&) = delete;
    echo_nospace& operator=(const echo_nospace&) = delete;

    echo_nospace& operator<<(const char* text);           // written byte for byte
    echo_nospace& operator<<(const std::u16string& wide);  // through to_narrow
    echo_nospace& operator<<(const char16_t* wide);        // a NUL-ended wide literal
    echo_nospace& operator<<(std::int32_t number);         // signed decimal

protected:
    explicit echo_nospace(std::ostream& stream);

private:
    std::ostream& stream;
};

// The same kind of line on the standard error stream, where a failed lookup is reported.
class echo_error_line : public echo_nospace {
public:
    echo_error_line();
};
