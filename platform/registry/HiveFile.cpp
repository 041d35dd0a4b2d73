/*
 * Ties a Hive to its text file. Read parses the file again only when its inode, size or
 * modification time differ from those last recorded. Update reads, changes and writes under an
 * flock on path.lock, then records the file it wrote, so a Read right after it does not parse
 * again. A file that is not text is moved aside to path.corrupt-N before the new contents replace
 * it, while a file that cannot be read stops the write.
 */
#include "HiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "HiveText.h"
#include "platform/files/AtomicFile.h"

namespace orv::reg {
namespace {

// A hive is a handful of settings; anything this large is not one of ours.
constexpr off_t kMaxHiveFileSize = 64 << 20;

// A path without a slash lives in the current folder.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The time is kept in whole nanoseconds, so two writes within the same second still differ.
long long MtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Holds an exclusive lock on the companion lock file. The data file itself is
// replaced by rename, so it cannot carry the lock.
class FileLock {
public:
    // Waits for the lock and retries when a signal interrupts the wait; any other failure leaves
    // the lock not held, and Update then refuses to write.
    explicit FileLock(const std::string& path) {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return;
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (m_fd >= 0) close(m_fd);  // closing releases the lock
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace

HiveFile::HiveFile(std::string path, std::string rootName)
    : m_path(std::move(path)), m_rootName(std::move(rootName)) {}

// The hive is reset first, so every failure leaves it empty. errno tells Missing from Unreadable,
// and Update writes over only a missing file, never an unreadable one.
HiveFile::LoadResult HiveFile::Load(Hive* hive) {
    *hive = Hive{};
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    struct stat st;
    // The size is checked against fstat here and again while reading, since the file may grow
    // between the two.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxHiveFileSize) {
        close(fd);
        return LoadResult::Corrupt;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return LoadResult::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kMaxHiveFileSize)) {
            close(fd);
            return LoadResult::Corrupt;
        }
    }
    // The identity is recorded before parsing, so a corrupt file is recorded too; Read then keeps
    // m_cacheValid false for it, because the result was not Ok.
    m_cachedInode = st.st_ino;
    m_cachedSize = st.st_size;
    m_cachedMtimeNs = MtimeNs(st);
    close(fd);
    std::string error;
    return ParseHive(text, m_rootName, hive, &error) ? LoadResult::Ok : LoadResult::Corrupt;
}

// A failed stat, such as for a missing file, gives an empty hive. A failed load leaves
// m_cacheValid false, so the next Read parses again rather than trusting the empty result.
const Hive& HiveFile::Read() {
    struct stat st;
    if (stat(m_path.c_str(), &st) != 0) {
        m_cached = Hive{};
        m_cacheValid = false;
        return m_cached;
    }
    if (m_cacheValid && st.st_ino == m_cachedInode && st.st_size == m_cachedSize &&
        MtimeNs(st) == m_cachedMtimeNs) {
        return m_cached;
    }
    m_cacheValid = Load(&m_cached) == LoadResult::Ok;
    return m_cached;
}

// Tries the names .corrupt-1 to .corrupt-999 in turn; any error other than EEXIST from link falls
// back to rename under that name, and once all the names are taken the update fails.
bool HiveFile::KeepCorruptFileAside() {
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = m_path + ".corrupt-" + std::to_string(n);
        // link() refuses an existing name, so an earlier kept file is never
        // overwritten; the lock keeps other instances of ours out meanwhile.
        if (link(m_path.c_str(), aside.c_str()) == 0) return unlink(m_path.c_str()) == 0;
        if (errno != EEXIST) return rename(m_path.c_str(), aside.c_str()) == 0;
    }
    return false;
}

bool HiveFile::WriteReplacing(const Hive& hive) {
    // The preferences are the user's own: readable by nobody else.
    return files::WriteFileAtomically(m_path, SerializeHive(hive, m_rootName), 0600);
}

// The order matters: the folder must exist before the lock file can be created in it, and the file
// is loaded only once the lock is held, so that changes other processes made since the last Read
// are seen.
bool HiveFile::Update(const std::function<bool(Hive&)>& change) {
    if (!files::MakeDirectories(DirectoryOf(m_path))) return false;
    FileLock lock(m_path + ".lock");
    if (!lock.Held()) return false;

    Hive hive;
    switch (Load(&hive)) {
        case LoadResult::Ok:
        case LoadResult::Missing:
            break;
        case LoadResult::Corrupt:
            if (!KeepCorruptFileAside()) return false;
            break;
        case LoadResult::Unreadable:
            return false;
    }
    // A change that alters nothing still counts as success; nothing is written and the hive as
    // last read stays as it was.
    if (!change(hive)) return true;
    if (!WriteReplacing(hive)) return false;

    // The new file's stat becomes the recorded identity, so the next Read finds it unchanged and
    // does not parse; when stat fails, the next Read loads from disk instead.
    struct stat st;
    if (stat(m_path.c_str(), &st) == 0) {
        m_cached = std::move(hive);
        m_cachedInode = st.st_ino;
        m_cachedSize = st.st_size;
        m_cachedMtimeNs = MtimeNs(st);
        m_cacheValid = true;
    } else {
        m_cacheValid = false;
    }
    return true;
}

}  // namespace orv::reg
