// What the program trashes, the desktop's own tools list and restore, byte for byte: trash-cli
// (trash-list, trash-restore) and GLib's gio with the GVfs trash daemon.
#include <sys/mount.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/posix/run_command.h"
#include "tests/posix/sandbox.h"
#include "tests/posix/shell_calls.h"
#include "tests/support/test_files.h"
#include "tests/support/tree_listing.h"

namespace {

// What these tests call, and the Debian package that brings it (scripts/install-deps.sh installs
// them all). A missing one fails the test with the package named: a skip would pass unseen.
struct prerequisite {
    const char* what;
    const char* present;  // a shell test that succeeds when it is there
    const char* package;
};
const prerequisite trash_cli{"trash-list and trash-restore", "command -v trash-list && command -v trash-restore", "trash-cli"};
const prerequisite gio{"gio", "command -v gio", "libglib2.0-bin"};
// Without GIO's GVfs module every "gio trash" answers "Operation not supported".
const prerequisite gvfs_module{"GIO's GVfs module", "ls /usr/lib/*/gio/modules/libgvfsdbus.so", "gvfs"};
const prerequisite gvfs_trash{"the GVfs trash daemon", "test -x /usr/libexec/gvfsd-trash", "gvfs-daemons"};
const prerequisite session_bus{"dbus-run-session", "command -v dbus-run-session", "dbus-daemon"};
const prerequisite ext4_tools{"mkfs.ext4", "command -v mkfs.ext4", "e2fsprogs"};

// An empty result means everything is there. Each check runs in a subshell so that the redirection
// covers all its commands, not just the last. With two tools lacking, the text reads "missing: gio
// (Debian package libglib2.0-bin); dbus-run-session (Debian package dbus-daemon)".
std::string missing(std::initializer_list<prerequisite> needs) {
    std::string text;
    for (const prerequisite& p : needs) {
        if (run_command(std::string("(") + p.present + ") >/dev/null 2>&1").status != 0)
            text += std::string(text.empty() ? "missing: " : "; ") + p.what + " (Debian package " + p.package + ")";
    }
    return text;
}

// Inside single quotes the shell takes every character literally except the quote itself. That one
// is written by closing the string, adding an escaped quote and opening it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q.push_back(c);
        }
    }
    return q + "'";
}

// gio needs a session bus for its trash daemon; the daemon reads the sandbox's environment.
command_result with_session_bus(const std::string& script) {
    // Each call starts a session bus of its own that ends with the script, so no daemon state
    // passes from one call to the next. Quoting makes the whole script one argument of sh -c, even
    // when it contains quotes. After 120 seconds timeout ends a command that hangs.
    return run_command("timeout 120 dbus-run-session -- sh -c " + quoted(script) + " 2>/dev/null");
}

// The literal is split before the d because a hex escape takes in every hex digit that follows,
// and d would be read as part of \xB3.
const std::string accented = "Caf\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA.wav";

TEST(trash_interop, trash_cli_lists_and_restores) {
    if (const std::string m = missing({trash_cli}); !m.empty()) FAIL() << m;
    sandbox box;
    const fs::path docs = box.root / "Documents" / "Tivalde" / "Lark Beta";
    write_file(docs / accented, "accented bytes");
    write_file(docs / "Database" / "history-1.db", "db bytes");
    // This path mixes slashes and backslashes, while the next one has slashes only, so both
    // separators are covered.
    ASSERT_EQ(shell_delete(wide_path(box.root / "Documents") + u"\\Tivalde\\Lark Beta\\" + fs::path(accented).u16string()).code, 0);
    ASSERT_EQ(shell_delete(wide_path(docs / "Database")).code, 0);

    const command_result list = run_command("trash-list");
    EXPECT_EQ(list.status, 0);
    // trash-list prints a date and then the path. The space before and the newline after make the
    // match cover the whole path, not just a part of a longer one.
    EXPECT_NE(list.output.find(" " + (docs / accented).string() + "\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(" " + (docs / "Database").string() + "\n"), std::string::npos) << list.output;

    // trash-restore offers the items trashed from below the current folder and reads the number of
    // one. Answering 0 twice restores both in whatever order they are offered, since the second
    // round has only one left.
    for (int i = 0; i < 2; ++i) {
        const command_result r = run_command("cd " + quoted(docs.string()) + " && echo 0 | trash-restore");
        EXPECT_EQ(r.status, 0) << r.output;
    }
    EXPECT_EQ(read_file(docs / accented), "accented bytes");
    EXPECT_EQ(read_file(docs / "Database" / "history-1.db"), "db bytes");
    EXPECT_TRUE(listing(box.trash / "files").empty());
    EXPECT_TRUE(listing(box.trash / "info").empty());
}

TEST(trash_interop, our_info_file_is_the_one_gio_writes) {
    if (const std::string m = missing({gio}); !m.empty()) FAIL() << m;
    sandbox box;
    // Both files have the same name, so apart from the date their info files should differ only in
    // the folder within Path.
    write_file(box.root / "ours" / accented, "a");
    write_file(box.root / "theirs" / accented, "b");
    ASSERT_EQ(shell_delete(wide_path(box.root / "ours" / accented)).code, 0);
    ASSERT_EQ(run_command("gio trash " + quoted((box.root / "theirs" / accented).string())).status, 0);
    const auto infos = info_files(box.trash);
    ASSERT_EQ(infos.size(), 2u);
    // The two deletions may fall in different seconds, so everything from the date onward is left
    // out of the comparison.
    auto without_date = [](std::string s) { return s.substr(0, s.find("DeletionDate=")); };
    // Two items of the same name cannot share a trash name, and info_files sorts by that name, so
    // the recorded path decides which entry is whose.
    const bool ours_first = infos[0].second.find("/ours/") != std::string::npos;
    std::string ours = without_date(infos[ours_first ? 0 : 1].second);
    const std::string theirs = without_date(infos[ours_first ? 1 : 0].second);
    // With the folder replaced, /ours/ becoming /theirs/, the remaining text must match byte for
    // byte, including how the accented letters and the space are encoded.
    ours.replace(ours.find("/ours/"), 6, "/theirs/");
    EXPECT_EQ(ours, theirs);
}

TEST(trash_interop, gio_lists_and_restores) {
    if (const std::string m = missing({gio, gvfs_module, gvfs_trash, session_bus}); !m.empty()) FAIL() << m;
    sandbox box;
    const fs::path docs = box.root / "Documents" / "Tivalde";
    write_file(docs / accented, "accented");
    write_file(docs / "Summit Beta" / "Database" / "user-1.db", "db");
    ASSERT_EQ(shell_delete(wide_path(docs / accented)).code, 0);
    ASSERT_EQ(shell_delete(wide_path(docs / "Summit Beta")).code, 0);

    const command_result list = with_session_bus("gio trash --list");
    // gio shows bytes outside ASCII as \xNN escapes in its listing.
    EXPECT_NE(list.output.find("trash:///Caf%C3%A9%20%C5%81%C3%B3d%C5%BA.wav\t" + docs.string() +
                               "/Caf\\xc3\\xa9 \\xc5\\x81\\xc3\\xb3d\\xc5\\xba.wav\n"),
              std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("trash:///Summit%20Beta\t" + (docs / "Summit Beta").string() + "\n"), std::string::npos)
        << list.output;

    // This runs on a new bus, so the restore depends on what is stored in the trash and not on the
    // daemon that made the listing.
    const command_result restore = with_session_bus("gio trash --restore 'trash:///Summit%20Beta'");
    EXPECT_EQ(restore.status, 0) << restore.output;
    EXPECT_EQ(read_file(docs / "Summit Beta" / "Database" / "user-1.db"), "db");
    EXPECT_FALSE(fs::exists(box.trash / "info" / "Summit Beta.trashinfo"));
}

TEST(trash_interop, top_folder_trash_on_a_second_file_system) {
    if (const std::string m = missing({trash_cli, gio, gvfs_module, gvfs_trash, session_bus, ext4_tools}); !m.empty())
        FAIL() << m;
    // Checked after the tools, so a missing package fails the test even for a user who would only
    // have skipped it.
    if (!running_as_root()) GTEST_SKIP() << "needs root for a private mount namespace and a loop device";
    sandbox box;
    // The new namespace alone is not enough: mounts marked shared would still pass to the rest of
    // the system, so the whole tree is made private before anything is mounted.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "cannot make a private mount namespace";
    // GVfs passes over trash folders on tmpfs, so the second file system is ext4 on a loop device.
    const fs::path media = box.root / "media";
    fs::create_directories(media);
    // truncate makes a sparse file, and -F lets mkfs.ext4 format it although it is not a block
    // device.
    const command_result made = run_command("truncate -s 24M " + quoted((box.root / "fs.img").string()) +
                                            " && mkfs.ext4 -q -F " + quoted((box.root / "fs.img").string()) +
                                            " && mount -o loop " + quoted((box.root / "fs.img").string()) + " " +
                                            quoted(media.string()));
    if (made.status != 0) GTEST_SKIP() << "no loop device for an ext4 image: " << made.output;

    write_file(media / "Projects" / accented, "far away");
    write_file(media / "Projects" / "kit" / "a.wav", "kit");
    ASSERT_EQ(shell_delete(wide_path(media / "Projects" / accented)).code, 0);
    ASSERT_EQ(shell_delete(wide_path(media / "Projects" / "kit")).code, 0);
    // Items on this file system go to a trash at its top, named after the user: for root, with id
    // 0, it is .Trash-0 below media.
    const fs::path trash = media / (".Trash-" + std::to_string(geteuid()));
    ASSERT_TRUE(fs::exists(trash / "files" / "kit" / "a.wav"));

    const command_result list = run_command("trash-list");
    EXPECT_NE(list.output.find(" " + (media / "Projects" / accented).string() + "\n"), std::string::npos) << list.output;
    const command_result gio_list = with_session_bus("gio trash --list");
    EXPECT_NE(gio_list.output.find("\t" + (media / "Projects" / "kit").string() + "\n"), std::string::npos)
        << gio_list.output;

    // The path argument limits the offer to this one file. Without it kit, trashed from the same
    // folder, would be listed too, and 0 could mean either.
    const command_result restored =
        run_command("cd " + quoted((media / "Projects").string()) + " && echo 0 | trash-restore " +
                    quoted((media / "Projects" / accented).string()));
    EXPECT_EQ(read_file(media / "Projects" / accented), "far away") << restored.output;
    // Each line is a URI, a tab and the original path. Cutting at the first tab after "kit" leaves
    // the earlier lines and this URI; the text after the last newline is then the URI alone. If
    // kit is on the first line, there is no newline and the whole cut is used.
    const std::string kit_uri = gio_list.output.substr(0, gio_list.output.find('\t', gio_list.output.find("kit")));
    const std::size_t line_start = kit_uri.rfind('\n');
    const std::string uri = line_start == std::string::npos ? kit_uri : kit_uri.substr(line_start + 1);
    const command_result gio_restore = with_session_bus("gio trash --restore " + quoted(uri));
    EXPECT_EQ(read_file(media / "Projects" / "kit" / "a.wav"), "kit") << uri << gio_restore.output;
    // The detaching unmount takes effect even if something still holds the file system, so the
    // sandbox's destructor finds an ordinary folder to remove.
    umount2(media.c_str(), MNT_DETACH);
}

}  // namespace
