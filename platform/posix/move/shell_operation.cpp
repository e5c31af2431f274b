#include "platform/posix/move/shell_operation.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/move/move_errors.h"
#include "platform/posix/move/shell_move.h"
#include "platform/posix/trash/trash.h"
#include "platform/posix/kernel/win32_errors.h"
#include "platform/posix/kernel/windows_paths.h"

namespace posix {
namespace {

// The entries of a pFrom/pTo list in kernel form; nothing when one cannot be converted.
std::optional<std::vector<std::string>> path_list(PCZZWSTR list) {
    std::vector<std::string> paths;
    if (!list) return paths;
    const char16_t* p = list;
    while (*p) {
        const std::u16string_view entry(p);
        std::optional<std::string> native = native_path(entry);
        if (!native) return std::nullopt;
        paths.push_back(std::move(*native));
        p += entry.size() + 1;
    }
    return paths;
}

int trash_all(const std::vector<std::string>& items) {
    int result = 0;
    for (const std::string& item : items) {
        const int e = trash_item(item);
        if (e && !result) result = win32_error_from_errno(e);
    }
    return result;
}

}  // namespace

int WINAPI shell_file_operation(LPSHFILEOPSTRUCTW op) {
    if (!op) return ERROR_INVALID_PARAMETER;
    op->fAnyOperationsAborted = 0;
    const std::optional<std::vector<std::string>> from = path_list(op->pFrom);
    if (!from) return ERROR_INVALID_NAME;
    if (from->empty()) return ERROR_FILE_NOT_FOUND;
    switch (op->wFunc) {
        case FO_DELETE:
            if (!(op->fFlags & FOF_ALLOWUNDO)) return ERROR_NOT_SUPPORTED;
            return trash_all(*from);
        case FO_MOVE: {
            const std::optional<std::vector<std::string>> to = path_list(op->pTo);
            if (!to) return ERROR_INVALID_NAME;
            if (to->empty()) return ERROR_INVALID_PARAMETER;
            return win32_error_from_move(shell_move(*from, to->front(), op->fFlags,
                                                    op->lpszProgressTitle,
                                                    &op->fAnyOperationsAborted));
        }
        default: return ERROR_NOT_SUPPORTED;
    }
}

}  // namespace posix
