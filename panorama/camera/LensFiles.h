// The files of a dual-lens camera that records each lens in a file of its
// own, side by side in one folder: the lens ahead's name holds "_00_" and
// the one behind's "_10_" where the other's does (VID_20170101_120000_00_001
// and VID_20170101_120000_10_001). Only the file's name counts, not its
// folder's, and the last such mark in it.
#pragma once

#include <optional>
#include <string>

namespace orv::panorama {

struct LensFile {
    std::string partner;  // the path of the other lens's file (which may not be there)
    bool first = false;   // this file is the first lens's ("_00_"): it goes left, the pair shows under it
};

// The other lens's file of path, where path is named as one lens of such a
// pair; none otherwise.
std::optional<LensFile> OtherLensFile(const std::string& path);

}  // namespace orv::panorama
