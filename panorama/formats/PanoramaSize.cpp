/*
 * Reads how many pixels a panorama states from its headers. A container is opened to find its
 * strip's payload, and the image source is narrowed to that byte range. Any other file is read as
 * a whole. A container whose strip payload is absent gives 0 before any image header is read.
 */
#include "panorama/formats/PanoramaSize.h"

#include "panorama/formats/ByteSource.h"
#include "panorama/formats/ContainerFormat.h"
#include "panorama/formats/PanoramaKind.h"
#include "platform/image/RowDecoder.h"

namespace orv::panorama {

uint64_t StatedPanoramaPixels(const std::string& path) {
    using orv::image::EncodedSource;
    EncodedSource source = EncodedSource::File(path);
    if (KindOfFile(path) == PanoramaKind::Container) {
        FileByteSource file;
        if (!file.Open(path)) return 0;
        const ContainerRecords records = ReadContainerLeavingStrip(file);
        const DataBlock& strip = records.panorama->ImageBlock;
        if (strip.PayloadPresent == 0) return 0;
        source = EncodedSource::File(path, strip.PayloadOffset, strip.PayloadPresent);
    }
    const orv::image::StatedSize size = orv::image::ReadStatedSize(source);
    // Multiplied in 64 bits, so a 65536 by 65536 picture does not overflow.
    return uint64_t(size.width) * size.height;
}

}  // namespace orv::panorama
