#include "platform/posix/dialogs/progress_count.h"

namespace posix {

std::string grouped(long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

std::string files_count(long done, long total) { return grouped(done) + " of " + grouped(total) + " files"; }

}  // namespace posix
