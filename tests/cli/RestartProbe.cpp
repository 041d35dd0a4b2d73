// Starts again for huge pages as the viewer does, then reports on standard
// output what a program it starts is given:
//   child-gets:   GLIBC_TUNABLES as a child process sees it
//   marker:       whether the restart's own variable reached the child
// ("unset" where a variable is not there). What the restarted image itself
// was given is for strace to tell: glibc rewrites the tunables' text in
// place as it reads it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process/HugePages.h"

extern char** environ;

namespace {

std::string ChildSees(const char* name) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "?";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string script = std::string("printf %s \"${") + name + "-unset}\"";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(pipeFds[0]);
    if (spawned != 0) return "?";
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

}  // namespace

int main(int, char** argv) {
    orv::process::HugePages hugePages(argv);
    hugePages.Restart();
    std::printf("child-gets: %s\n", ChildSees("GLIBC_TUNABLES").c_str());
    std::printf("marker: %s\n", ChildSees("ORVALEN_TUNABLES_BEFORE_RESTART").c_str());
    return 0;
}
