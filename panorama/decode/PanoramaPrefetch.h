// A panorama's decode started ahead of its opening: the program starts
// decoding the file named on its command line on a thread of its own as soon
// as it knows the path, while the splash shows and the window and its GL
// context come up; the application hands this object to the document, whose
// open then takes the result instead of decoding again. A video is opened
// and its first picture decoded the same way.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/video/OpenVideo.h"
#include "platform/video/VideoFrame.h"

namespace orv::panorama {

// A video opened ahead, and its first picture.
struct PrefetchedVideo {
    Result outcome;  // OpenVideo's, or the first picture's decode
    OpenedVideo video;
    orv::video::VideoFrame first;  // the decoder goes on after it
};

class PanoramaPrefetch {
public:
    // Starts decoding path (absolute, as the open will name it) on the
    // viewer's road (DecodeRequest::Streamed): a strip's workers then decode into their queue until
    // the open takes it. A decode started earlier and not taken is given up.
    void Start(const std::string& path, const StreamSettings& settings);

    // What the file started for path is (KindOfFile, asked on the decode's
    // thread), once that has ended; nothing when none was started for it.
    std::optional<PanoramaKind> KindOf(const std::string& path);
    // The decode started for path, once it has ended; nothing when none was
    // started for it or it is a video (then the caller decodes itself).
    // Taken once.
    std::optional<DecodedPanorama> Take(const std::string& path);
    // The same for a video.
    std::optional<PrefetchedVideo> TakeVideo(const std::string& path);
    // Whether the decode started for path has ended, so that Take returns at
    // once; false when none was started for it.
    bool Ended(const std::string& path) const;

private:
    struct Pending;
    // Only the user-interface thread starts and takes decodes.
    std::shared_ptr<Pending> m_pending;
};

}  // namespace orv::panorama
