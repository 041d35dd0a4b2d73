/*
 * Holds the German text of each string resource and hands it out through Texts: Text looks the
 * number up, passes the German through Translate, which calls the translation given at
 * construction or else returns the German unchanged, and Format fills in the first %s. An unknown
 * number gives nullptr here and so an empty string from Text and Format, with no translation asked
 * for.
 */
#include "Strings.h"

// Marks a text for the translation files: the translation tools read it as
// Qt's QT_TRANSLATE_NOOP (see translations/), the compiler as the text.
#define ORV_TEXT(context, text) text

namespace orv::strings {

namespace {

// Each text is a string literal, so it lives for the whole run and can be handed to the
// translation as its key; any number outside the table gives nullptr.
const char* German(int id) {
    switch (id) {
        case kDocumentString:
            return ORV_TEXT("Strings", "Tessaly CAD Panorama\n\nTessaly Panorama\nTessaly CAD Panorama Dateien (*.orvp;*.orvp2)\n"
                   ".orvp;.orvp2\nTessalyCAD.Orvalen.Document\nTessalyCAD.Orvalen.Document");
        case kOpenGlFailed:
            return ORV_TEXT("Strings", "Bei der Initialisierung von OpenGL ist ein Fehler aufgetreten!\n%s ungültig.");
        case kImageLibraryFailed:
            return ORV_TEXT("Strings", "Bei der Initialisierung von GDI+ ist ein Fehler aufgetreten!");
        case kPanoramaNotLoaded:
            return ORV_TEXT("Strings", "Das Panorama\n%s\nkonnte nicht geladen werden!");
        case kOleFailed:
            return ORV_TEXT("Strings", "OLE-Initialisierungsfehler. Stellen Sie sicher, dass die OLE-Bibliotheken in der richtigen "
                   "Version vorliegen.");
        case kNotAPanorama:
            return ORV_TEXT("Strings", "Das Bild\n%s\nist kein 360°-Panorama.");
        case kReducedNote:
            return ORV_TEXT("Strings", " (verkleinert auf %s)");
        case kViewNotSaved:
            return ORV_TEXT("Strings", "Die Ansicht konnte nicht gespeichert werden:\n%s");
        case kViewOverPanorama:
            return ORV_TEXT("Strings", "Die Ansicht wird nicht über das geöffnete Panorama gespeichert:\n%s");
        case kViewNotDrawn:
            return ORV_TEXT("Strings", "Die Ansicht konnte in der Größe %s nicht gezeichnet werden.");
        case kPhotoOpenFilter:
            return ORV_TEXT("Strings", "360°-Fotos (*.jpg *.jpeg *.png *.tif *.tiff *.webp *.insp)");
        case kVideoOpenFilter:
            return ORV_TEXT("Strings", "360°-Videos (*.mp4 *.m4v *.mov *.mkv *.webm *.insv *.lrv)");
        default:
            return nullptr;
    }
}

}  // namespace

std::string Texts::Translate(const char* context, const char* german) const {
    return m_translation ? m_translation(context, german) : std::string(german);
}

std::string Texts::Text(int id) const {
    const char* german = German(id);
    return german ? Translate("Strings", german) : std::string();
}

// Only the first %s is replaced, after translation; a text without one comes back unchanged, e.g.
// kReducedNote with "1/2" gives " (verkleinert auf 1/2)".
std::string Texts::Format(int id, std::string_view argument) const {
    std::string text = Text(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

}  // namespace orv::strings
