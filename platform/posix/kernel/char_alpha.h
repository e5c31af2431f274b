#pragma once

#include "platform/win32_api.h"

namespace posix {

// IsCharAlphaW: alphabetic by Unicode, not only A to Z. A lone surrogate is no letter.
BOOL WINAPI char_is_alpha(WCHAR ch);

}  // namespace posix
