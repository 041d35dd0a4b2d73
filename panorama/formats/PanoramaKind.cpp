/*
 * Decides which loader a path goes to. KindOfEnding judges the name alone: the program's own
 * endings are compared exactly, and photo and video endings in any case. KnownFile::Open consults
 * the file's first 192 bytes only for a photo or video ending, and lets KindOfHeader's signatures
 * override that ending. The descriptor it read through stays in the KnownFile and is closed by its
 * destructor unless Release hands it over. KindOfFile, NameMayOpen and KindOfOutput each answer
 * from these two judgements.
 */
#include "panorama/formats/PanoramaKind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orv::panorama {

namespace {

// The bytes read of a file's start: enough for a transport stream's second
// sync byte.
constexpr size_t kHeaderBytes = 192;

// The two own endings are compared exactly, so "A.ORVP" falls through the checks below and gives
// None. EndsWithAnyCase lowers only the path's characters, so every ending listed here must itself
// be lower case.
PanoramaKind KindOfEnding(std::string_view path) {
    if (path.ends_with(".orvp")) return PanoramaKind::Strip;
    if (path.ends_with(".orvp2")) return PanoramaKind::Container;
    for (std::string_view ending : {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp", ".insp"}) {
        if (EndsWithAnyCase(path, ending)) return PanoramaKind::Photo;
    }
    for (std::string_view ending : {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".insv", ".lrv"}) {
        if (EndsWithAnyCase(path, ending)) return PanoramaKind::Video;
    }
    return PanoramaKind::None;
}

// Checks the length before memcmp reads: a signature at offset 8 of length 4 needs at least 12
// bytes, and fewer simply fails.
bool StartsWith(const uint8_t* bytes, size_t size, size_t at, std::string_view signature) {
    return size >= at + signature.size() && std::memcmp(bytes + at, signature.data(), signature.size()) == 0;
}

}  // namespace

PanoramaKind KindOfHeader(const uint8_t* bytes, size_t size) {
    using namespace std::string_view_literals;
    // The sv literals keep embedded NUL bytes in the signature's length; built from plain char
    // pointers, "II*\0" would stop at the NUL and match one byte too few.
    if (StartsWith(bytes, size, 0, "\xFF\xD8\xFF"sv) || StartsWith(bytes, size, 0, "\x89PNG\r\n\x1A\n"sv) ||
        StartsWith(bytes, size, 0, "II*\0"sv) || StartsWith(bytes, size, 0, "MM\0*"sv) ||
        (StartsWith(bytes, size, 0, "RIFF"sv) && StartsWith(bytes, size, 8, "WEBP"sv)))
        return PanoramaKind::Photo;
    // MP4 and QuickTime begin with a box whose type follows its size; the
    // oldest QuickTime files with their movie or data box.
    for (std::string_view box : {"ftyp"sv, "moov"sv, "mdat"sv, "free"sv, "skip"sv, "wide"sv}) {
        // The box type follows a 4-byte size, so these need at least 8 bytes.
        if (StartsWith(bytes, size, 4, box)) return PanoramaKind::Video;
    }
    if (StartsWith(bytes, size, 0, "\x1A\x45\xDF\xA3"sv)) return PanoramaKind::Video;  // Matroska, WebM
    // A transport stream: a sync byte at the start of each 188-byte packet.
    if (size >= 189 && bytes[0] == 0x47 && bytes[188] == 0x47) return PanoramaKind::Video;
    return PanoramaKind::None;
}

KnownFile KnownFile::Open(const std::string& path) {
    KnownFile file;
    file.m_path = path;
    file.m_kind = KindOfEnding(path);
    // Strip, container and unknown endings are never opened, so their descriptor stays -1.
    if (file.m_kind != PanoramaKind::Photo && file.m_kind != PanoramaKind::Video) return file;
    file.m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.m_fd < 0) return file;
    uint8_t header[kHeaderBytes];
    ssize_t got = -1;
    // pread at offset 0 leaves the descriptor's file offset where it was for the loader, and is
    // retried when a signal interrupts it.
    do {
        got = pread(file.m_fd, header, sizeof header, 0);
    } while (got < 0 && errno == EINTR);
    // A read error or an empty file gives None, and the kind stays the ending's.
    const PanoramaKind byHeader = got > 0 ? KindOfHeader(header, size_t(got)) : PanoramaKind::None;
    if (byHeader != PanoramaKind::None) file.m_kind = byHeader;
    return file;
}

KnownFile::~KnownFile() {
    if (m_fd >= 0) close(m_fd);
}

KnownFile::KnownFile(KnownFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_kind(other.m_kind), m_fd(std::exchange(other.m_fd, -1)) {}

KnownFile& KnownFile::operator=(KnownFile&& other) noexcept {
    if (this != &other) {
        // The self-assignment guard keeps this close from shutting the descriptor about to be
        // kept.
        if (m_fd >= 0) close(m_fd);
        m_path = std::move(other.m_path);
        m_kind = other.m_kind;
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// After this the destructor closes nothing: the caller owns the returned descriptor.
int KnownFile::Release() { return std::exchange(m_fd, -1); }

// The temporary KnownFile closes its descriptor when this expression ends.
PanoramaKind KindOfFile(const std::string& path) { return KnownFile::Open(path).Kind(); }

// Reads no file, so a photo ending whose bytes would show a video still counts.
bool NameMayOpen(std::string_view name) { return KindOfEnding(name) != PanoramaKind::None; }

PanoramaKind KindOfOutput(std::string_view path) {
    const PanoramaKind kind = KindOfEnding(path);
    // A photo or video ending is never an output kind and gives None.
    return kind == PanoramaKind::Strip || kind == PanoramaKind::Container ? kind : PanoramaKind::None;
}

}  // namespace orv::panorama
