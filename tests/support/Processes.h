// Several processes at once: each child runs body with its number and ends
// with the number of failures it counted; the parent waits for them all.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace orv::test {

// How many children failed (counted failures, died, or could not be started).
inline int ChildrenFailing(int children, const std::function<int(int)>& body) {
    std::vector<pid_t> pids;
    int failing = 0;
    for (int c = 0; c < children; ++c) {
        const pid_t pid = fork();
        if (pid == 0) _exit(body(c) == 0 ? 0 : 1);
        if (pid < 0) ++failing;
        else pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        failing += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failing;
}

}  // namespace orv::test
