// The view kept as a picture: the save dialog with its width, and the file
// written whole (PNG, or JPEG by its ending) without ever replacing the open
// panorama.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "resources/Strings.h"

class QWidget;

namespace orv::app {

// The widest view saved: wider pictures would be drawn off screen in memory
// the size of several panoramas.
constexpr int kLargestSavedWidth = 8192;

struct SaveViewChoice {
    std::string path;
    QSize size;
};

// The dialog "Ansicht speichern unter …": a file name (PNG or JPEG, PNG when
// the name has no ending) and the width in pixels, the window's to begin
// with, the height following the window's shape. None when cancelled.
std::optional<SaveViewChoice> AskWhereToSaveView(QWidget* parent, QSize window, const std::string& folder,
                                                 int largestWidth);

// The picture's encoded bytes: JPEG for a path ending in .jpg or .jpeg (any
// case), PNG otherwise. Empty when the encoder failed.
std::string EncodeViewPicture(const QImage& picture, const std::string& path);

// Writes the picture to path through a temporary file renamed over it. False
// with why set (a sentence for the user, in the language of texts) when
// path is the open panorama itself or a step failed.
bool WriteViewPicture(const QImage& picture, const std::string& path, const std::string& openPanorama,
                      const orv::strings::Texts& texts, std::string* why);

}  // namespace orv::app
