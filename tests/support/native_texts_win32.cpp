// The texts of the Windows build, exactly as the Windows program has them.
#include "tests/support/box_texts.h"

namespace expected {

std::u16string_view native_welcome_text() { return welcome_text; }

}  // namespace expected
