// The program's string table: the texts the user sees, as the program shows
// them, with their resource numbers.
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
constexpr std::string_view kPhotoOpenFilter = "360°-Fotos (*.jpg *.jpeg *.png *.tif *.tiff *.webp)";

// The text of a string resource; empty for an unknown number.
std::string_view Text(int id);

// The text with its single %s replaced by argument.
std::string Format(int id, std::string_view argument);

}  // namespace orv::strings
