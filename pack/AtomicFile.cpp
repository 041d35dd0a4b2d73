/*
 * Writes a file so that it is either whole or absent, and tells whether two paths reach one file.
 * WriteFileAtomically writes through WriteAll into a mkstemp file beside the target, then syncs
 * it, closes it and renames it over the target. Any failure unlinks the temporary file and fills
 * why. SameFile compares the device and inode numbers from stat.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::pack {
namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a zero return counts as failure so the loop cannot spin
        // without progress.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without a slash the temporary name has no folder part, so "a.jpg" gives ".a.jpg.XXXXXX" in
    // the current directory.
    std::string temporary = (slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *why = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the output is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        // The rename's errno is reported only when writing and closing worked; otherwise it is the
        // one saved after writing.
        const int err = written && closed ? errno : writeError;
        unlink(temporary.c_str());
        *why = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace orv::pack
