// Which loader a path goes to, by its ending. The panorama files' endings
// are compared character by character: ".orvp" is a strip image, ".orvp2" a
// container, and their upper-case forms are neither. A 360° photo is known
// by the endings photos carry, in any case: ".jpg", ".jpeg", ".png", ".tif",
// ".tiff" and ".webp". A 360° video by the containers 360° cameras, editing
// programs and video sites write, in any case: ".mp4", ".m4v", ".mov",
// ".mkv" and ".webm" (what is inside is for the decoder to find out). Any
// other ending selects no loader.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orv::panorama {

enum class PanoramaKind { None, Strip, Container, Photo, Video };

inline bool EndsWithAnyCase(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - ending.size(), [](char e, char p) {
               return std::tolower(static_cast<unsigned char>(p)) == e;
           });
}

inline PanoramaKind KindOfPath(std::string_view path) {
    if (path.ends_with(".orvp")) return PanoramaKind::Strip;
    if (path.ends_with(".orvp2")) return PanoramaKind::Container;
    for (std::string_view ending : {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp"}) {
        if (EndsWithAnyCase(path, ending)) return PanoramaKind::Photo;
    }
    for (std::string_view ending : {".mp4", ".m4v", ".mov", ".mkv", ".webm"}) {
        if (EndsWithAnyCase(path, ending)) return PanoramaKind::Video;
    }
    return PanoramaKind::None;
}

inline bool IsVideoPath(std::string_view path) { return KindOfPath(path) == PanoramaKind::Video; }

// Whether the path names a panorama file of the program's own.
inline bool IsPanoramaFile(std::string_view path) {
    const PanoramaKind kind = KindOfPath(path);
    return kind == PanoramaKind::Strip || kind == PanoramaKind::Container;
}

}  // namespace orv::panorama
