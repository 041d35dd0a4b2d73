#include "Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BoxReducer.h"
#include "Decoded.h"

namespace orv::image {

using orv::memory::PixelBuffer;
namespace {

// Encoded files larger than this are refused before they are read: no image
// within the pixel budget needs more.
constexpr uint64_t kMaxEncodedSize = uint64_t{4} << 30;

bool StartsWith(ByteSpan b, const char* magic, size_t n, size_t offset = 0) {
    return b.size >= offset + n && std::memcmp(b.data + offset, magic, n) == 0;
}

void DecodeAny(ByteSpan bytes, Decoded* out) {
    if (bytes.size == 0 || !bytes.data) {
        out->Fail(Status::UnknownFormat, "no bytes");
    } else if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
        DecodePng(bytes, out);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
        DecodeJpeg(bytes, out);
    } else if (StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4)) {
        DecodeTiff(bytes, out);
    } else if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) {
        DecodeGif(bytes, out);
    } else if (StartsWith(bytes, "BM", 2)) {
        DecodeBmp(bytes, out);
    } else if (StartsWith(bytes, "RIFF", 4) && StartsWith(bytes, "WEBP", 4, 8)) {
        DecodeWebp(bytes, out);
    } else {
        out->Fail(Status::UnknownFormat, "not an image this program reads");
    }
}

std::unique_ptr<Image> Failed(Status status, std::string message) {
    Decoded d;
    d.Fail(status, std::move(message));
    return std::make_unique<Image>(std::move(d));
}

}  // namespace

std::string FileSizeText(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < (uint64_t(1) << 20)) return std::to_string((bytes + 512) >> 10) + " KB";
    return std::to_string((bytes + (uint64_t(1) << 19)) >> 20) + " MB";
}

std::string ClaimedPixelsText(uint64_t width, uint64_t height, uint64_t bytes) {
    const std::string size = bytes < 1024 ? std::to_string(bytes) + "-byte" : FileSizeText(bytes);
    return std::to_string(width) + "x" + std::to_string(height) + " pixels claimed by a " + size + " file";
}

const char* StatusName(Status status) {
    switch (status) {
        case Status::Ok: return "Ok";
        case Status::InvalidParameter: return "InvalidParameter";
        case Status::OutOfMemory: return "OutOfMemory";
        case Status::FileNotFound: return "FileNotFound";
        case Status::AccessDenied: return "AccessDenied";
        case Status::UnknownFormat: return "UnknownFormat";
        case Status::CorruptData: return "CorruptData";
        case Status::TooLarge: return "TooLarge";
        case Status::PropertyNotFound: return "PropertyNotFound";
        case Status::NotLocked: return "NotLocked";
        case Status::NotImplemented: return "NotImplemented";
    }
    return "?";
}

bool Decoded::CheckSize(uint64_t columns, uint64_t rows) {
    if (columns == 0 || rows == 0) return Fail(Status::CorruptData, "image has no pixels");
    if (columns > kMaxImageSide || rows > kMaxImageSide || columns * rows > kMaxImagePixels) {
        return Fail(Status::TooLarge, std::to_string(columns) + " x " + std::to_string(rows) +
                                          " pixels exceed the budget of " +
                                          std::to_string(kMaxImagePixels) + " pixels");
    }
    if (columns * rows * 4 > std::max<uint64_t>(kFreePixelBytes, kMaxExpansion * encodedSize)) {
        return Fail(Status::TooLarge, ClaimedPixelsText(columns, rows, encodedSize));
    }
    return true;
}

bool Decoded::AllocatePixels(uint64_t columns, uint64_t rows) {
    if (!CheckSize(columns, rows)) return false;
    if (!pixels.Allocate(columns * rows * 4)) return Fail(Status::OutOfMemory, "no memory for the pixels");
    width = static_cast<uint32_t>(columns);
    height = static_cast<uint32_t>(rows);
    return true;
}

uint32_t RowsToDecode(uint32_t height, double rowsNeeded) {
    if (!(rowsNeeded < 1.0)) return height;  // NaN too: all of them
    const double rows = std::ceil(std::max(rowsNeeded, 0.0) * height);
    return std::clamp<uint32_t>(static_cast<uint32_t>(rows), std::min<uint32_t>(height, 1), height);
}

void Decoded::RepeatLastRow(uint32_t rowsDecoded) {
    if (rowsDecoded == 0 || rowsDecoded >= height) return;
    const size_t stride = size_t{width} * 4;
    const uint8_t* last = pixels.get() + (rowsDecoded - 1) * stride;
    for (uint32_t y = rowsDecoded; y < height; ++y) std::memcpy(pixels.get() + y * stride, last, stride);
}

void Decoded::AddProperty(uint32_t id, uint16_t type, std::vector<uint8_t> value) {
    for (const PropertyItem& item : properties) {
        if (item.id == id) return;
    }
    properties.push_back(PropertyItem{id, type, std::move(value)});
}

Image::Image(Decoded&& decoded)
    : m_width(decoded.status == Status::Ok ? decoded.width : 0),
      m_height(decoded.status == Status::Ok ? decoded.height : 0),
      m_pixels(decoded.status == Status::Ok ? std::move(decoded.pixels) : PixelBuffer{}),
      m_properties(decoded.status == Status::Ok ? std::move(decoded.properties) : std::vector<PropertyItem>{}),
      m_status(decoded.status),
      m_message(std::move(decoded.message)) {}

Image::~Image() = default;

PixelBuffer Image::TakePixels() {
    m_width = m_height = 0;
    return std::move(m_pixels);
}

std::unique_ptr<Image> Image::FromMemory(const uint8_t* data, size_t size, const DecodeOptions& options) {
    Decoded d;
    d.encodedSize = size;
    d.options = options;
    DecodeAny(ByteSpan{data, size}, &d);
    return Finish(std::move(d), options);
}

std::unique_ptr<Image> Image::Finish(Decoded&& decoded, const DecodeOptions& options) {
    auto image = std::make_unique<Image>(std::move(decoded));
    // What the decoder could not reduce while decoding is reduced now, by
    // the whole factor that keeps the height at least minHeight.
    if (const uint32_t factor = ReductionFactor(image->m_height, options.minHeight); factor > 1) {
        if (auto reduced = image->Reduced(factor)) {
            reduced->m_properties = std::move(image->m_properties);
            image = std::move(reduced);
        }
    }
    return image;
}

std::unique_ptr<Image> Image::FromFile(const std::string& path, const DecodeOptions& options) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return Failed(err == ENOENT || err == ENOTDIR ? Status::FileNotFound : Status::AccessDenied,
                      std::string("cannot be opened: ") + std::strerror(err));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(Status::AccessDenied, "not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxEncodedSize) {
        close(fd);
        return Failed(Status::TooLarge, "a file of " + FileSizeText(uint64_t(st.st_size)) + ", more than any image needs");
    }
    const auto size = static_cast<size_t>(st.st_size);
    // A JPEG is decoded as it is read; every other format from the whole file.
    uint8_t magic[3] = {};
    if (pread(fd, magic, sizeof magic, 0) == ssize_t(sizeof magic) && std::memcmp(magic, "\xFF\xD8\xFF", 3) == 0) {
        Decoded d;
        d.encodedSize = size;
        d.options = options;
        DecodeJpegFile(fd, &d);
        close(fd);
        return Finish(std::move(d), options);
    }
    // Read into memory made as the pixels are: a large file's pages at once.
    PixelBuffer bytes;
    if (!bytes.Allocate(size ? size : 1)) {
        close(fd);
        return Failed(Status::OutOfMemory, "no memory to read the file");
    }
    // A file that shrank meanwhile: what is there is decoded.
    if (!bytes.ReadFrom(fd, 0)) {
        const int err = errno;
        close(fd);
        return Failed(Status::AccessDenied, std::string("cannot be read: ") + std::strerror(err));
    }
    close(fd);
    return FromMemory(bytes.get(), bytes.Size(), options);
}

std::unique_ptr<Image> Image::Reduced(uint32_t factor) const {
    if (!m_pixels || factor < 2) return nullptr;
    const uint32_t w = m_width / factor, h = m_height / factor;
    Decoded d;
    if (!d.AllocatePixels(w, h)) return nullptr;
    BoxReducer reducer(w, factor, d.pixels.get());
    for (uint32_t y = 0; y < h * factor; ++y) reducer.AddRow(m_pixels.get() + size_t{y} * m_width * 4);
    return std::make_unique<Image>(std::move(d));
}

void Image::Fail(Status status, std::string message) {
    m_status = status;
    m_message = std::move(message);
}

Status Image::LockBits(const Rect& rect, LockedBits* locked) {
    if (!locked) {
        Fail(Status::InvalidParameter, "no lock record");
        return m_status;
    }
    if (!m_pixels) {
        Fail(Status::InvalidParameter, "the image has no pixels");
        return m_status;
    }
    // 64-bit sums: x + width must not wrap around.
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        int64_t{rect.x} + rect.width > int64_t{m_width} || int64_t{rect.y} + rect.height > int64_t{m_height}) {
        Fail(Status::InvalidParameter, "rectangle not inside the image");
        return m_status;
    }
    const size_t stride = size_t{m_width} * 4;
    locked->width = static_cast<uint32_t>(rect.width);
    locked->height = static_cast<uint32_t>(rect.height);
    locked->stride = static_cast<int32_t>(stride);
    locked->scan0 = m_pixels.get() + size_t(rect.y) * stride + size_t(rect.x) * 4;
    ++m_locks;
    return Status::Ok;
}

Status Image::UnlockBits(const LockedBits& locked) {
    if (m_locks == 0 || !locked.scan0) {
        Fail(Status::NotLocked, "nothing locked");
        return m_status;
    }
    --m_locks;
    return Status::Ok;
}

std::vector<uint32_t> Image::PropertyIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_properties.size());
    for (const PropertyItem& item : m_properties) ids.push_back(item.id);
    return ids;
}

const PropertyItem* Image::Property(uint32_t id) {
    for (const PropertyItem& item : m_properties) {
        if (item.id == id) return &item;
    }
    Fail(Status::PropertyNotFound, "no item " + std::to_string(id));
    return nullptr;
}

}  // namespace orv::image
