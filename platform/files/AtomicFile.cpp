/*
 * Writes a file whole: the content goes to a uniquely named temporary file beside the target, is
 * flushed, and is renamed over it, with the folder flushed afterwards; MakeDirectories creates any
 * missing parent folders first.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::files {
namespace {

// "a/b" gives "a", "/x" gives "/", and "x" gives ".".
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a write cut
// short by a signal is tried again.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// Parents are made first by recursion. An existing path that is not a folder gives false, and
// EEXIST is accepted when another process made the folder in between.
bool MakeDirectories(const std::string& dir, unsigned mode) {
    if (dir.empty()) return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash), mode)) return false;
    return mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode) {
    std::string why;
    return MakeDirectories(DirectoryOf(path)) && ReplaceFile(path, content, mode, &why);
}

bool ReplaceFile(const std::string& path, std::string_view content, unsigned mode, std::string* why) {
    const std::string dir = DirectoryOf(path);
    std::string temp = path + ".tmp-XXXXXX";
    // The temporary file lies in the target's folder, so the rename stays on one file system.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot create a file in " + dir + ": " + std::strerror(errno);
        return false;
    }
    // mkostemp creates the file with mode 0600, so fchmod sets the asked mode; fsync comes before
    // the rename so the name never points at unflushed data.
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    // Saved now, as close could change errno.
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        // When writing and closing both succeeded, the rename failed and errno is still its own.
        const int err = written && closed ? errno : writeError;
        unlink(temp.c_str());
        *why = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, the call still succeeds, as the new file is already in
    // place.
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace orv::files
