#include "panorama/decode/PanoramaSniff.h"

#include "panorama/formats/ByteSource.h"
#include "panorama/formats/ContainerFormat.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/photo/PhotoSphere.h"
#include "panorama/video/OpenVideo.h"
#include "platform/image/Image.h"
#include "platform/image/RowDecoder.h"

namespace orv::panorama {

namespace {

using orv::image::EncodedFormat;
using orv::image::EncodedSource;

bool Decodable(const EncodedSource& source) { return orv::image::FormatOfSource(source) != EncodedFormat::Unknown; }

bool PhotoIsPanorama(const std::string& path) {
    const EncodedSource source = EncodedSource::File(path);
    if (!Decodable(source)) return false;
    // The XMP decides as much as the shape (a picture twice as wide as high
    // that names another projection is none): a decode reduced to a first
    // row of small height reads it, and the reduced picture keeps the shape
    // within a pixel in a hundred.
    orv::image::DecodeOptions options;
    options.minHeight = 128;
    options.rowsNeeded = 0.0;
    auto picture = orv::image::Image::FromFile(path, options);
    if (picture->LastStatus() != orv::image::Status::Ok || picture->Height() == 0) return false;
    return ReadPhotoSphere(*picture).panorama;
}

}  // namespace

bool OpensAsPanorama(const std::string& path) {
    switch (KindOfFile(path)) {
        case PanoramaKind::None: return false;
        case PanoramaKind::Strip: return Decodable(EncodedSource::File(path));
        case PanoramaKind::Container: {
            FileByteSource file;
            if (!file.Open(path)) return false;
            const ContainerRecords records = ReadContainerLeavingStrip(file);
            const DataBlock& strip = records.panorama->ImageBlock;
            return strip.PayloadPresent > 0 &&
                   Decodable(EncodedSource::File(path, strip.PayloadOffset, strip.PayloadPresent));
        }
        case PanoramaKind::Photo: return PhotoIsPanorama(path);
        case PanoramaKind::Video: return OpensAsVideo(path);
    }
    return false;
}

}  // namespace orv::panorama
