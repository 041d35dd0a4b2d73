// What a file is to the program: which loader it goes to. Decided once, here,
// and asked by every caller (the open, the folder's steps, the tools); no
// caller judges a path by itself.
//
// The program's own files are known by their endings, compared character by
// character: ".orvp" is a strip image, ".orvp2" a container, whatever they
// hold (their loaders say what is wrong inside), and their upper-case forms
// are neither. A 360° photo carries one of the endings photos carry, in any
// case (".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp", and ".insp", a
// dual-lens camera's JPEG), a 360° video one of the containers 360° cameras,
// editing programs and video sites write (".mp4", ".m4v", ".mov", ".mkv",
// ".webm", and a dual-lens camera's MP4s, ".insv" and its preview ".lrv").
// For those, the file's
// first bytes come first: a picture's signature makes it a photo and a
// video container's a video, whichever of the endings it carries (a
// transport stream named .mp4 is a video, a JPEG named .mov a photo); a file
// whose bytes are neither goes by its ending, and its loader reports it.
// Any other ending selects no loader, whatever the file holds.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::panorama {

enum class PanoramaKind { None, Strip, Container, Photo, Video };

inline bool EndsWithAnyCase(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - ending.size(), [](char e, char p) {
               return std::tolower(static_cast<unsigned char>(p)) == e;
           });
}

// A file looked at once: what it is, and, where its first bytes were read
// to tell (a photo's or a video's ending), the descriptor they were read
// through, kept open for its loader, so that the file is opened once.
class KnownFile {
public:
    // The kind of the file at path: its ending, then its first bytes
    // (above). A file that cannot be read goes by its ending.
    static KnownFile Open(const std::string& path);
    KnownFile() = default;
    ~KnownFile();
    KnownFile(KnownFile&& other) noexcept;
    KnownFile& operator=(KnownFile&& other) noexcept;
    KnownFile(const KnownFile&) = delete;
    KnownFile& operator=(const KnownFile&) = delete;

    PanoramaKind Kind() const { return m_kind; }
    const std::string& Path() const { return m_path; }
    // The descriptor (-1 where the file was not opened), still this one's.
    int Descriptor() const { return m_fd; }
    // The descriptor, for a loader to take over; -1 where there is none.
    int Release();

private:
    std::string m_path;
    PanoramaKind m_kind = PanoramaKind::None;
    int m_fd = -1;
};

// The kind of the file at path (KnownFile::Open's).
PanoramaKind KindOfFile(const std::string& path);

// The kind the first bytes of a file show, of those that carry a photo's or
// a video's ending: Photo for a picture's signature, Video for a video
// container's, None for neither (or too few bytes).
PanoramaKind KindOfHeader(const uint8_t* bytes, size_t size);

// Whether a file of this name may be one the program opens (its ending
// selects a loader): for listing a folder's candidates without reading
// each file. What it is, is KindOfFile's.
bool NameMayOpen(std::string_view name);

// The kind of file an output path asks to be written: a strip for ".orvp",
// a container for ".orvp2", else None. By its ending alone: the file is
// still to be made.
PanoramaKind KindOfOutput(std::string_view path);

// Whether the file at path is a panorama file of the program's own (a
// strip or a container).
inline bool IsPanoramaFile(const std::string& path) {
    const PanoramaKind kind = KindOfFile(path);
    return kind == PanoramaKind::Strip || kind == PanoramaKind::Container;
}

}  // namespace orv::panorama
