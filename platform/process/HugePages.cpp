#include "HugePages.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace orv::process {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugeTlb = "glibc.malloc.hugetlb=";
// What the user's GLIBC_TUNABLES was when the program started again:
// "unset", or "set:" and the value.
constexpr const char* kBeforeRestart = "ORVALEN_TUNABLES_BEFORE_RESTART";
constexpr const char* kUnset = "unset";
constexpr const char* kSet = "set:";

}  // namespace

HugePages::HugePages(char** argv) : m_argv(argv) {
    if (const char* before = std::getenv(kBeforeRestart)) {
        m_restarted = true;
        if (std::strncmp(before, kSet, std::strlen(kSet)) == 0) setenv(kTunables, before + std::strlen(kSet), 1);
        else unsetenv(kTunables);
        unsetenv(kBeforeRestart);
    }
    const char* tunables = std::getenv(kTunables);
    m_userChose = tunables && std::strstr(tunables, kHugeTlb);
}

void HugePages::Restart() {
    if (Settled()) return;
    const char* tunables = std::getenv(kTunables);
    const std::string user = tunables ? tunables : "";
    const std::string before = tunables ? std::string(kSet) + user : kUnset;
    const std::string value = (user.empty() ? "" : user + ":") + kHugeTlb + "1";
    if (setenv(kBeforeRestart, before.c_str(), 1) != 0 || setenv(kTunables, value.c_str(), 1) != 0) return;
    execv("/proc/self/exe", m_argv);
    // Could not start again: go on with ordinary pages, in the user's environment.
    if (tunables) setenv(kTunables, user.c_str(), 1);
    else unsetenv(kTunables);
    unsetenv(kBeforeRestart);
}

void ReturnLargeBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

}  // namespace orv::process
