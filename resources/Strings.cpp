#include "Strings.h"

namespace orv::strings {

std::string_view Text(int id) {
    switch (id) {
        case kDocumentString:
            return "Tessaly CAD Panorama\n\nTessaly Panorama\nTessaly CAD Panorama Dateien (*.orvp;*.orvp2)\n"
                   ".orvp;.orvp2\nTessalyCAD.Orvalen.Document\nTessalyCAD.Orvalen.Document";
        case kOpenGlFailed:
            return "Bei der Initialisierung von OpenGL ist ein Fehler aufgetreten!\n%s ungültig.";
        case kImageLibraryFailed:
            return "Bei der Initialisierung von GDI+ ist ein Fehler aufgetreten!";
        case kPanoramaNotLoaded:
            return "Das Panorama\n%s\nkonnte nicht geladen werden!";
        case kOleFailed:
            return "OLE-Initialisierungsfehler. Stellen Sie sicher, dass die OLE-Bibliotheken in der richtigen "
                   "Version vorliegen.";
        case kNotAPanorama:
            return "Das Bild\n%s\nist kein 360°-Panorama.";
        case kReducedNote:
            return " (verkleinert auf %s)";
        case kViewNotSaved:
            return "Die Ansicht konnte nicht gespeichert werden:\n%s";
        case kViewOverPanorama:
            return "Die Ansicht wird nicht über das geöffnete Panorama gespeichert:\n%s";
        case kViewNotDrawn:
            return "Die Ansicht konnte in der Größe %s nicht gezeichnet werden.";
        default:
            return {};
    }
}

std::string Format(int id, std::string_view argument) {
    std::string text(Text(id));
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

}  // namespace orv::strings
