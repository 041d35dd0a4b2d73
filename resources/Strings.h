// The program's string table: the texts the user sees, with their resource
// numbers. They are written in German, as a German user sees them; a program
// that speaks another language to its user sets a translation at its start
// (the window's, through Qt's translations; the tools and tests set none).
#pragma once

#include <string>
#include <string_view>

namespace orv::strings {

constexpr int kDocumentString = 128;
constexpr int kOpenGlFailed = 129;
constexpr int kImageLibraryFailed = 130;
constexpr int kPanoramaNotLoaded = 131;
constexpr int kOleFailed = 132;
// A picture opened as a 360° photo that is none.
constexpr int kNotAPanorama = 133;

// After the file name in the title when a panorama was reduced to fit the
// memory (%s the fraction, "1/2").
constexpr int kReducedNote = 134;

// Saving the view as a picture (%s the reason, or the path).
constexpr int kViewNotSaved = 135;
constexpr int kViewOverPanorama = 136;
constexpr int kViewNotDrawn = 137;

// The Open dialog's choice for 360° photos, after the panorama files'.
constexpr int kPhotoOpenFilter = 138;
// And for 360° videos, after the photos'.
constexpr int kVideoOpenFilter = 139;

// The text to show for a German text of the given context (the table or
// dialog it belongs to, as the translation files name it); both are static
// strings. Returns the German text itself where it has no translation.
using Translation = std::string (*)(const char* context, const char* german);

// The program's texts in the language it speaks: the German ones, or their
// translation. A value, made once at the start and handed to whatever shows
// a text (the application, the document, the view).
class Texts {
public:
    // The German texts.
    Texts() = default;
    explicit Texts(Translation translation) : m_translation(translation) {}

    // A German text in this language.
    std::string Translate(const char* context, const char* german) const;
    // The text of a string resource; empty for an unknown number.
    std::string Text(int id) const;
    // The text with its single %s replaced by argument.
    std::string Format(int id, std::string_view argument) const;

private:
    Translation m_translation = nullptr;  // null: German
};

}  // namespace orv::strings
