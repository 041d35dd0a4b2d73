// The Exif block through libexif: only the description item, none of the
// items libexif would add to follow the standard (resolution, version),
// which the viewer never reads.
#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-mem.h>

#include <cstdlib>
#include <cstring>

#include "StripEncoding.h"

namespace orv::pack {

std::vector<uint8_t> ExifWithDescription(const std::string& description) {
    std::vector<uint8_t> block;
    ExifMem* mem = exif_mem_new_default();
    ExifData* data = mem ? exif_data_new_mem(mem) : nullptr;
    ExifEntry* entry = data ? exif_entry_new_mem(mem) : nullptr;
    const size_t size = description.size() + 1;  // ASCII items end with NUL
    void* text = entry ? exif_mem_alloc(mem, static_cast<ExifLong>(size)) : nullptr;
    if (text) {
        exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
        std::memcpy(text, description.c_str(), size);
        entry->data = static_cast<unsigned char*>(text);
        entry->size = static_cast<unsigned int>(size);
        entry->components = size;
        entry->format = EXIF_FORMAT_ASCII;
        entry->tag = EXIF_TAG_IMAGE_DESCRIPTION;
        exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
        unsigned char* bytes = nullptr;
        unsigned int length = 0;
        exif_data_save_data(data, &bytes, &length);
        if (bytes) {
            block.assign(bytes, bytes + length);
            exif_mem_free(mem, bytes);
        }
    }
    if (entry) exif_entry_unref(entry);
    if (data) exif_data_unref(data);
    if (mem) exif_mem_unref(mem);
    return block;
}

}  // namespace orv::pack
