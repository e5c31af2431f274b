#include "fileops/shell_ops.h"

std::u16string path_list(const std::u16string& path) {
    std::u16string list = path;
    list.push_back(u'\0');
    list.push_back(u'\0');
    return list;
}

namespace {
// The shell's answer as one boolean: an abort wins over any return value.
bool run_shell(SHFILEOPSTRUCTW& op) {
    const int result = os().SHFileOperationW(&op);
    if (op.fAnyOperationsAborted) return false;
    return result == 0;
}
}  // namespace

bool recycle_item(const std::u16string& path) {
    const std::u16string from = path_list(path);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = wide(from);
    op.fFlags = recycle_flags;
    return run_shell(op);
}

bool move_item(const std::u16string& source, const std::u16string& target) {
    const std::u16string from = path_list(source);
    const std::u16string to = path_list(target);
    const std::u16string title = move_progress_title;
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_MOVE;
    op.pFrom = wide(from);
    op.pTo = wide(to);
    op.fFlags = move_flags;
    op.lpszProgressTitle = wide(title);
    return run_shell(op);
}
