/*
 * Parses a photo-sphere XMP packet with expat and keeps the first usable value of each known field
 * in one namespace, whether it is written as an attribute or as an element's text. It also writes
 * such a packet for a whole sphere. Before parsing, a packet that is too long, or too deep by a
 * byte count, is rejected. During parsing, a document type, an entity declaration or nesting past
 * the limit stops the parser. Any rejection or parse error gives empty fields, never partial ones.
 */
#include "panorama/photo/PhotoSphereXmp.h"

#include <cstdio>

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace orv::panorama {
namespace {

// Expat gives a namespaced name as the namespace, this separator and the
// local name.
constexpr char kSeparator = '|';

// The deepest nesting of elements a packet could reach, counted over its
// bytes before any parser sees them. Markup in comments and CDATA counts
// too, so the count is never below the real depth.
int NestingBound(std::string_view text) {
    int depth = 0, deepest = 0;
    // Stops one byte short of the end, since each test looks at a pair of bytes; e.g. <a><b/></a>
    // reaches 2: <a and <b open, while /> and </ close.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '<') {
            const char next = text[i + 1];
            if (next == '/') --depth;
            else if (next != '?' && next != '!') deepest = std::max(deepest, ++depth);
        } else if (text[i] == '/' && text[i + 1] == '>') {
            --depth;
        }
    }
    return deepest;
}

// Accepts a whole decimal number with optional surrounding whitespace and one leading '+', which
// from_chars does not take. Trailing text, empty input, infinity and NaN give no value: ' +12.5 '
// is 12.5, but '12px' is none.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// State the expat callbacks share through the user data pointer: the nesting depth, the outermost
// field element open with its text so far, and the fields found.
struct Reader {
    XML_Parser parser = nullptr;
    std::string_view space;  // the fields' namespace
    PhotoSphereXmp fields;
    int depth = 0;
    bool refused = false;
    // The field's element whose text is being gathered, and at which depth.
    std::string element;
    int elementDepth = 0;
    std::string text;

    void Refuse() {
        refused = true;
        // Stops the parse from inside a callback; refused marks the result as rejected whatever
        // XML_Parse returns.
        XML_StopParser(parser, XML_FALSE);
    }

    // Sets a field from its local name and text; the first value wins.
    void Set(std::string_view name, std::string_view value) {
        struct Number {
            std::string_view name;
            std::optional<double> PhotoSphereXmp::*field;
        };
        static const Number kNumbers[] = {
            {"FullPanoWidthPixels", &PhotoSphereXmp::fullPanoWidthPixels},
            {"FullPanoHeightPixels", &PhotoSphereXmp::fullPanoHeightPixels},
            {"CroppedAreaImageWidthPixels", &PhotoSphereXmp::croppedAreaImageWidthPixels},
            {"CroppedAreaImageHeightPixels", &PhotoSphereXmp::croppedAreaImageHeightPixels},
            {"CroppedAreaLeftPixels", &PhotoSphereXmp::croppedAreaLeftPixels},
            {"CroppedAreaTopPixels", &PhotoSphereXmp::croppedAreaTopPixels},
            {"PoseHeadingDegrees", &PhotoSphereXmp::poseHeadingDegrees},
            {"PosePitchDegrees", &PhotoSphereXmp::posePitchDegrees},
            {"PoseRollDegrees", &PhotoSphereXmp::poseRollDegrees},
            {"InitialViewHeadingDegrees", &PhotoSphereXmp::initialViewHeadingDegrees},
            {"InitialViewPitchDegrees", &PhotoSphereXmp::initialViewPitchDegrees},
            {"InitialHorizontalFOVDegrees", &PhotoSphereXmp::initialHorizontalFovDegrees},
        };
        // A projection type keeps its first value, trimmed, even when it is empty, which the
        // caller reports as not given.
        if (name == "ProjectionType") {
            if (!fields.projectionType) {
                std::string type(value);
                while (!type.empty() && std::strchr(" \t\r\n", type.back())) type.pop_back();
                type.erase(0, type.find_first_not_of(" \t\r\n"));
                fields.projectionType = type;
            }
            return;
        }
        for (const Number& n : kNumbers) {
            // A number that fails to parse leaves its field empty, so a later value of the same
            // name can still fill it.
            if (n.name == name && !(fields.*n.field)) fields.*n.field = ParseNumber(value);
        }
    }
};

// The local name of a name in the fields' namespace; empty for any other.
std::string_view FieldName(std::string_view space, const XML_Char* name) {
    const std::string_view full(name);
    // Expat joins namespace and local name with the separator; a name with no namespace, another
    // namespace or nothing after the separator gives empty.
    if (full.size() <= space.size() + 1 || full.substr(0, space.size()) != space || full[space.size()] != kSeparator)
        return {};
    return full.substr(space.size() + 1);
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* r = static_cast<Reader*>(user);
    if (++r->depth > kMaxXmpDepth) return r->Refuse();
    // Expat lists attributes as name-value pairs ending in a null name; fields written as
    // attributes, as PhotoSphereXmpPacket writes them, are set here.
    for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
        if (const std::string_view local = FieldName(r->space, a[0]); !local.empty()) r->Set(local, a[1]);
    }
    // Only one field element gathers text at a time; a field element nested inside it is ignored
    // for its text, though its attributes still count.
    if (r->element.empty()) {
        if (const std::string_view local = FieldName(r->space, name); !local.empty()) {
            r->element = local;
            r->elementDepth = r->depth;
            r->text.clear();
        }
    }
}

void XMLCALL OnEnd(void* user, const XML_Char*) {
    auto* r = static_cast<Reader*>(user);
    // Only the end tag at the gathering element's own depth closes it, so the ends of nested
    // elements pass by.
    if (!r->element.empty() && r->depth == r->elementDepth) {
        r->Set(r->element, r->text);
        r->element.clear();
    }
    --r->depth;
}

void XMLCALL OnText(void* user, const XML_Char* text, int length) {
    auto* r = static_cast<Reader*>(user);
    // Only the element's own text, not that of elements inside it.
    if (!r->element.empty() && r->depth == r->elementDepth && r->text.size() < 256) {
        r->text.append(text, size_t(length));
    }
}

// A document type can declare entities that expand a small packet into
// gigabytes; no XMP writer puts one in.
void XMLCALL OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Reader*>(user)->Refuse();
}

void XMLCALL OnEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    static_cast<Reader*>(user)->Refuse();
}

}  // namespace

PhotoSphereXmp ReadPhotoSphereXmp(std::string_view packet, std::string_view space) {
    while (!packet.empty() && packet.back() == '\0') packet.remove_suffix(1);
    if (packet.empty() || packet.size() > kMaxXmpBytes || NestingBound(packet) > kMaxXmpDepth) return {};

    Reader reader;
    reader.space = space;
    reader.parser = XML_ParserCreateNS(nullptr, kSeparator);
    if (!reader.parser) return {};
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(reader.parser, OnText);
    XML_SetStartDoctypeDeclHandler(reader.parser, OnDoctype);
    XML_SetEntityDeclHandler(reader.parser, OnEntity);
    const bool parsed = XML_Parse(reader.parser, packet.data(), static_cast<int>(packet.size()), XML_TRUE) ==
                        XML_STATUS_OK;
    XML_ParserFree(reader.parser);
    // The parser is freed on every path; any refusal discards fields already read.
    if (!parsed || reader.refused) return {};
    return reader.fields;
}

std::string PhotoSphereXmpPacket(uint32_t width, uint32_t height, double headingDegrees,
                                 std::optional<double> pitchDegrees) {
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return std::string(text);
    };
    const std::string w = std::to_string(width), h = std::to_string(height);
    // Describes the picture as a whole sphere: the crop equals the full size and sits at 0, 0.
    // Every field is an attribute of one Description element, the form ReadPhotoSphereXmp reads.
    std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:GPano=\"" + std::string(kPhotoSphereNamespace) + "\"\n"
        "    GPano:UsePanoramaViewer=\"True\"\n"
        "    GPano:ProjectionType=\"equirectangular\"\n"
        "    GPano:FullPanoWidthPixels=\"" + w + "\"\n"
        "    GPano:FullPanoHeightPixels=\"" + h + "\"\n"
        "    GPano:CroppedAreaImageWidthPixels=\"" + w + "\"\n"
        "    GPano:CroppedAreaImageHeightPixels=\"" + h + "\"\n"
        "    GPano:CroppedAreaLeftPixels=\"0\"\n"
        "    GPano:CroppedAreaTopPixels=\"0\"\n"
        "    GPano:InitialViewHeadingDegrees=\"" + number(headingDegrees) + "\"";
    // The pitch attribute is written only when a pitch is given, so a reader finds no pitch rather
    // than 0.
    if (pitchDegrees) packet += "\n    GPano:InitialViewPitchDegrees=\"" + number(*pitchDegrees) + "\"";
    packet += "/>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return packet;
}

}  // namespace orv::panorama
