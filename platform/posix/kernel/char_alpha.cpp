#include "platform/posix/kernel/char_alpha.h"

#include <locale.h>
#include <wctype.h>

namespace posix {

BOOL WINAPI char_is_alpha(WCHAR ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) return 0;
    // Made on first use, not at start-up; the process's own locale stays "C".
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!unicode) return ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')) ? 1 : 0;
    return iswalpha_l(static_cast<wint_t>(ch), unicode) ? 1 : 0;
}

}  // namespace posix
