/*
 * Runs a shell command through popen, collects its output until the pipe closes, then turns the
 * wait status into an exit code.
 */
#include "tests/posix/run_command.h"

#include <sys/wait.h>

#include <cstdio>

command_result run_command(const std::string& command_line) {
    command_result r{-1, ""};
    FILE* p = popen((command_line + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
