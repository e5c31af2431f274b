/*
 * Routes os() to the installed table, or to the native one otherwise.
 */
#include "platform/win32_api.h"

namespace {
const platform_api* current_table = nullptr;
}

const platform_api& os() { return current_table ? *current_table : native_platform(); }

void use_platform(const platform_api* table) { current_table = table; }
