/*
 * Looks a folder up through the platform table, copies the answer into the caller's string and
 * frees the platform's buffer on both outcomes.
 */
#include "paths/known_folder.h"

#include "log/echo_nospace.h"
#include "paths/path_forms.h"

bool resolve_known_folder(REFKNOWNFOLDERID id, DWORD flags, std::u16string& path,
                          const std::u16string& name) {
    PWSTR buffer = nullptr;
    const HRESULT result = os().SHGetKnownFolderPath(id, flags, nullptr, &buffer);
    if (result != S_OK) {
        path.clear();
        // The code appears as signed decimal: E_FAIL is written as -2147467259.
        echo_error_line() << u"Known path '" << name << u"' could not be resolved, code "
                          << static_cast<std::int32_t>(result);
        os().CoTaskMemFree(buffer);
        return false;
    }
    path = from_wide(buffer);
    // Freed only after from_wide's result is stored in path.
    os().CoTaskMemFree(buffer);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(path_separator);
    return true;
}
