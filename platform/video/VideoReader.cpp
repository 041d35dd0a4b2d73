#include "platform/video/VideoReader.h"

#include "platform/video/RunReader.h"
#include "platform/video/StreamReader.h"

namespace orv::video {

std::unique_ptr<VideoReader> VideoReader::Make(std::unique_ptr<VideoDecoder> decoder, unsigned workers,
                                               size_t ahead) {
    if (workers >= 2) {
        std::vector<RunReader::Run> runs = RunReader::RunsOf(decoder->Keyframes());
        if (runs.size() >= 2) return std::make_unique<RunReader>(std::move(decoder), std::move(runs), workers, ahead);
    }
    return std::make_unique<StreamReader>(std::move(decoder), ahead);
}

}  // namespace orv::video
