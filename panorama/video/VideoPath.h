// Whether a path names a video, by its ending in any case: the containers
// 360° cameras, editing programs and video sites write (".mp4", ".m4v",
// ".mov", ".mkv", ".webm"). What is inside is for the decoder to find out.
#pragma once

#include <string_view>

#include "panorama/formats/PanoramaKind.h"

namespace orv::panorama {

inline bool IsVideoPath(std::string_view path) {
    for (std::string_view ending : {".mp4", ".m4v", ".mov", ".mkv", ".webm"}) {
        if (EndsWithAnyCase(path, ending)) return true;
    }
    return false;
}

}  // namespace orv::panorama
