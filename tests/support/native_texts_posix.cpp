// The texts of the Linux build, which names the Trash.
#include "tests/support/box_texts.h"

namespace expected {

std::u16string_view native_welcome_text() { return trash_welcome_text; }

}  // namespace expected
