#include "platform/posix/folders/known_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/kernel/syscalls.h"
#include "platform/posix/kernel/utf.h"
#include "platform/posix/kernel/kernel_paths.h"
#include "platform/posix/folders/xdg_folders.h"

namespace posix {
namespace {

constexpr HRESULT E_INVALIDARG_ = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY_ = static_cast<HRESULT>(0x8007000E);

// The settings file's text, when it is a regular file. The open does not wait (a FIFO there
// would wait for a writer for ever) and takes no terminal; what it finds is then looked at, and
// anything but a regular file counts as absent.
std::optional<std::string> read_settings_file(const std::string& path) {
    fd_guard fd(sys_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.fd < 0) return std::nullopt;
    struct stat st {};
    if (sys_fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = sys_read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > (1u << 20)) return std::nullopt;  // not a user-dirs file
    }
    return text;
}

std::string_view without_leading_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The value of a `KEY="value"` line of user-dirs.dirs (blanks allowed around the key and the
// "="), its backslash escapes undone; nothing when the line sets another key or its quote is
// not closed.
std::optional<std::string> quoted_value(std::string_view line, std::string_view key) {
    line = without_leading_blanks(line);
    if (line.substr(0, key.size()) != key) return std::nullopt;
    line = without_leading_blanks(line.substr(key.size()));
    if (line.empty() || line.front() != '=') return std::nullopt;
    line = without_leading_blanks(line.substr(1));
    if (line.empty() || line.front() != '"') return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"') return value;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value.push_back(line[i]);
    }
    return std::nullopt;
}

// What a user-dirs value names: "$HOME/Some Folder" below HOME, "/path" as it is. A relative
// value counts as absent (the default below HOME applies), and "$HOME" without a HOME as
// unusable.
enum class dirs_answer { absent, folder, unusable };
dirs_answer folder_of_value(const std::string& value, std::string& folder) {
    constexpr std::string_view home_var = "$HOME";
    if (value.compare(0, home_var.size(), home_var) == 0 &&
        (value.size() == home_var.size() || value[home_var.size()] == '/')) {
        const std::optional<std::string> home = absolute_env("HOME");
        if (!home) return dirs_answer::unusable;
        const std::string rest = value.substr(home_var.size());
        folder = *home == "/" && !rest.empty() ? rest : *home + rest;
        return dirs_answer::folder;
    }
    if (!value.empty() && value.front() == '/') {
        folder = value;
        return dirs_answer::folder;
    }
    return dirs_answer::absent;
}

// XDG_DOCUMENTS_DIR in a user-dirs.dirs text, in the file's own shell-like form. The last such
// line counts.
dirs_answer documents_from_user_dirs(const std::string& text, std::string& folder) {
    dirs_answer answer = dirs_answer::absent;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (const std::optional<std::string> value = quoted_value(line, "XDG_DOCUMENTS_DIR"))
            answer = folder_of_value(*value, folder);
    }
    return answer;
}

std::optional<std::string> documents_folder() {
    if (const auto config = xdg_folder("XDG_CONFIG_HOME", ".config")) {
        if (const auto text = read_settings_file(join(*config, "user-dirs.dirs"))) {
            std::string folder;
            switch (documents_from_user_dirs(*text, folder)) {
                case dirs_answer::folder: return folder;
                case dirs_answer::unusable: return std::nullopt;
                case dirs_answer::absent: break;
            }
        }
    }
    if (auto home = absolute_env("HOME")) return join(*home, "Documents");
    return std::nullopt;
}

}  // namespace

HRESULT WINAPI known_folder_path(REFKNOWNFOLDERID id, DWORD, HANDLE, PWSTR* path) {
    if (!path) return E_INVALIDARG_;
    *path = nullptr;
    std::optional<std::string> folder;
    if (id == FOLDERID_Documents) {
        folder = documents_folder();
    } else if (id == FOLDERID_LocalAppData) {
        folder = xdg_folder("XDG_DATA_HOME", ".local/share");
    } else if (id == FOLDERID_RoamingAppData) {
        folder = xdg_folder("XDG_CONFIG_HOME", ".config");
    } else if (id == FOLDERID_ProgramFilesX86) {
        folder = std::string("/opt");
    } else {
        return E_INVALIDARG_;
    }
    if (!folder) return E_FAIL;
    // A folder that began with "//" would read as a network share once the program makes a
    // long path of it.
    const std::string given = single_slashes(*folder);
    // The program takes a backslash for a separator: a folder whose name holds one would be
    // read as another folder, and the program would act there.
    if (given.find('\\') != std::string::npos) return E_FAIL;
    const std::optional<std::u16string> wide_folder = to_utf16(given);
    if (!wide_folder) return E_FAIL;  // bytes the core could not hold as a name
    auto* buffer = static_cast<char16_t*>(std::malloc((wide_folder->size() + 1) * sizeof(char16_t)));
    if (!buffer) return E_OUTOFMEMORY_;
    std::memcpy(buffer, wide_folder->data(), wide_folder->size() * sizeof(char16_t));
    buffer[wide_folder->size()] = u'\0';
    *path = buffer;
    return S_OK;
}

void WINAPI free_known_folder_buffer(LPVOID block) { std::free(block); }

}  // namespace posix
