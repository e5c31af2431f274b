#include "platform/posix/move/clash_question.h"

#include <ctime>

#include "platform/posix/dialogs/message_box.h"
#include "platform/posix/dialogs/progress_count.h"
#include "platform/posix/kernel/utf.h"

namespace posix {
namespace {

std::u16string shown_name(const std::string& name) {
    if (auto wide_name = to_utf16(name)) return *wide_name;
    std::u16string out;
    for (const char c : name) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
    return out;
}

// ASCII only, so the conversion cannot fail.
std::u16string widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string size_of(const struct stat& st) {
    if (st.st_size == 1) return "1 byte";
    return grouped(static_cast<long>(st.st_size)) + " bytes";
}

// Local time, to the second: two copies of a file are told apart by it.
std::string modified(const struct stat& st) {
    tzset();  // the zone of the environment now, as for every other setting of the run
    struct tm local {};
    const time_t seconds = st.st_mtim.tv_sec;
    char buf[32];
    if (!localtime_r(&seconds, &local) || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "at an unknown time";
    return buf;
}

std::u16string facts(const char16_t* which, const struct stat& st) {
    return which + widened(size_of(st) + ", modified " + modified(st));
}

}  // namespace

std::u16string clash_question_text(const std::string& name, const struct stat& existing, const struct stat& moved) {
    return u"The destination folder already holds a file named \"" + shown_name(name) + u"\".\r\n\r\n" +
           facts(u"Existing file: ", existing) + u"\r\n" + facts(u"This file: ", moved) +
           u"\r\n\r\nYes moves this one in and sends the existing file to the trash.\r\n"
           u"No skips this file and keeps both. Cancel stops the move.";
}

int ask_clash_question(const char16_t* title, const std::string& name, const struct stat& existing,
                       const struct stat& moved) {
    const std::u16string text = clash_question_text(name, existing, moved);
    const char16_t* caption = title && title[0] ? title : u"Move";
    return message_box(nullptr, text.c_str(), caption, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
}

}  // namespace posix
