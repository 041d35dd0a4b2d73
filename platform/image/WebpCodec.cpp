// WebP through libwebp, decoded straight into the BGRA pixels; the ICC
// profile, Exif and XMP chunks through libwebp's demuxer. Animations are not read.
#include <webp/decode.h>
#include <webp/demux.h>

#include "Decoded.h"
#include "ExifIfd.h"

namespace orv::image {

// The header is read first, so animations are refused before any pixels are allocated. Rows are
// decoded straight into the buffer at width * 4 bytes apart, with stride * height as its size.
void DecodeWebp(ByteSpan bytes, Decoded* out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data, bytes.size, &features) != VP8_STATUS_OK) {
        out->Fail(Status::CorruptData, "WebP header");
        return;
    }
    if (features.has_animation) {
        out->Fail(Status::UnknownFormat, "animated WebP");
        return;
    }
    if (!out->AllocatePixels(static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height))) return;
    const size_t stride = size_t{out->width} * 4;
    if (!WebPDecodeBGRAInto(bytes.data, bytes.size, out->pixels.get(), stride * out->height,
                            static_cast<int>(stride))) {
        out->Fail(Status::CorruptData, "WebP data");
        return;
    }
    WebPData data{bytes.data, bytes.size};
    // Metadata is read only after the pixels decode. If the demuxer fails, the image keeps its
    // pixels without metadata. Index 1 is the first chunk of each kind; "XMP " carries its
    // trailing space.
    if (WebPDemuxer* demux = WebPDemux(&data)) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            out->AddProperty(kTagIccProfile, kPropertyUndefined,
                             std::vector<uint8_t>(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        if (WebPDemuxGetChunk(demux, "XMP ", 1, &chunk)) {
            out->AddProperty(kTagXmp, kPropertyUndefined,
                             std::vector<uint8_t>(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            ReadIfd0Items(chunk.chunk.bytes, chunk.chunk.size, out);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }
}

}  // namespace orv::image
