#include "tests/posix/shell_calls.h"

shell_result shell_move(const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags,
                        const char16_t* title) {
    const std::u16string f = path_list(from), t = path_list(to);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_MOVE;
    op.pFrom = f.c_str();
    op.pTo = t.c_str();
    op.fFlags = flags;
    op.lpszProgressTitle = title;
    const int code = native_platform().SHFileOperationW(&op);
    return {code, op.fAnyOperationsAborted != 0};
}

shell_result shell_delete(const std::u16string& path, FILEOP_FLAGS flags) {
    const std::u16string f = path_list(path);
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = f.c_str();
    op.fFlags = flags;
    const int code = native_platform().SHFileOperationW(&op);
    return {code, op.fAnyOperationsAborted != 0};
}
