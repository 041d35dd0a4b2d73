/*
 * Reads an existing .orvp strip or .orvp2 container and keeps both its decoded strip and the
 * encoded bytes of its strip and overlay, so a new file can reuse those bytes. For a container the
 * bytes come from its records; for a strip file the whole file is kept, and the overlay is taken
 * from the strip's ICC profile property. An overlay is kept only when the decoder accepted it.
 */
#include "PanoramaSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "panorama/formats/ByteSource.h"
#include "panorama/formats/ContainerFormat.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/formats/PanoramaKind.h"

using namespace orv::panorama;

namespace orv::pack {

Result ReadWholeFile(const std::string& path, orv::memory::PixelBuffer* bytes) {
    // strerror reads errno when the lambda is called, so it must be called right after the call
    // that failed.
    const auto unreadable = [] { return Result::Fail(ResultStatus::BadInput, std::string("cannot be read: ") + std::strerror(errno)); };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unreadable();
    struct stat st {};
    // Only regular files are read, and the descriptor is closed on every return path.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Result::Fail(ResultStatus::BadInput, "not a regular file");
    }
    // The buffer is sized from the file's length at the moment of the fstat.
    if (!bytes->Allocate(size_t(st.st_size))) {
        close(fd);
        return Result::Fail(ResultStatus::BadInput, "no memory to read it");
    }
    const bool read = bytes->ReadFrom(fd, 0);  // a file that shrank meanwhile: what is there
    const Result result = read ? Result{} : unreadable();
    close(fd);
    return result;
}

bool IsJpeg(const orv::memory::PixelBuffer& bytes) {
    const uint8_t* b = bytes.get();
    // A JPEG starts with the FF D8 start marker followed by the FF of the next marker; fewer than
    // three bytes is not a JPEG.
    return bytes.Size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

Result ReadPanorama(const std::string& path, PanoramaParts* parts) {
    // Each file is read once: decoded from the bytes that are kept.
    DecodedPanorama decoded;
    std::vector<uint8_t> overlayFile;
    if (KindOfFile(path) == PanoramaKind::Container) {
        FileByteSource file;
        if (!file.Open(path)) {
            return Result::Fail(ResultStatus::BadInput, std::string("cannot be read: ") + std::strerror(errno));
        }
        ContainerRecords records = ReadContainer(file);
        decoded = DecodeContainerRecords(records);
        // The strip's payload is moved into parts, and the overlay's payload is copied out.
        parts->stripFile = std::move(records.panorama->ImageBlock.Payload);
        const orv::memory::PixelBuffer& overlay = records.overlay->Image.Payload;
        overlayFile.assign(overlay.get(), overlay.get() + overlay.Size());
    } else {
        if (Result read = ReadWholeFile(path, &parts->stripFile); !read) return read;
        // The kept bytes are decoded directly, so the file is read only once.
        decoded = DecodeStripImage(orv::image::Image::FromMemory(parts->stripFile.get(), parts->stripFile.Size()));
        if (decoded.Strip()) {
            if (const orv::image::PropertyItem* item = decoded.Strip()->Property(orv::image::kTagIccProfile)) {
                overlayFile = item->value;
            }
        }
    }
    if (!decoded.outcome.Ok()) {
        return Result::Fail(ResultStatus::BadInput, "not a panorama the viewer can open (" + decoded.outcome.reason + ")");
    }
    // Overlay bytes are dropped unless the decoder accepted the overlay, so one that does not
    // decode is no overlay.
    if (decoded.overlay) {
        parts->overlayFile = std::move(overlayFile);
        parts->placement = decoded.placement;
    }
    // Only a decoded single whole strip is accepted; any other face arrangement is refused.
    WholeStrip* strip = std::get_if<WholeStrip>(&decoded.faces);
    if (!strip) return Result::Fail(ResultStatus::BadInput, "not a panorama the viewer can open");
    parts->strip = std::move(*strip);
    return {};
}

}  // namespace orv::pack
