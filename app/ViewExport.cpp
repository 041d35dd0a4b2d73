/*
 * Saves the current view as a picture. AskWhereToSaveView shows Qt's save dialog with an added
 * width box and returns the path and size, with HeightFor keeping the height to the window's
 * proportions. WriteViewPicture encodes through EncodeViewPicture and replaces the file in one
 * step. The name's ending chooses JPEG or PNG, and a target that is the open panorama is refused.
 */
#include "app/ViewExport.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "panorama/formats/PanoramaKind.h"
#include "platform/files/AtomicFile.h"
#include "resources/Strings.h"

namespace orv::app {

namespace {

bool NamesJpeg(const std::string& path) {
    return orv::panorama::EndsWithAnyCase(path, ".jpg") || orv::panorama::EndsWithAnyCase(path, ".jpeg");
}

// Keeps the window's aspect at the chosen width, rounded to the nearest pixel and at least 1; a
// window of zero width counts as 1. Example: width 1920 for a 1280×720 window gives 1920 × 720 /
// 1280 + 0.5 = 1080.5, so 1080.
int HeightFor(int width, QSize window) {
    return std::max(1, int(double(width) * window.height() / std::max(1, window.width()) + 0.5));
}

}  // namespace

std::optional<SaveViewChoice> AskWhereToSaveView(QWidget* parent, QSize window, const std::string& folder,
                                                 int largestWidth) {
    QFileDialog dialog(parent, QCoreApplication::translate("ViewExport", "Ansicht speichern unter"), QString::fromStdString(folder));
    // Qt's own dialog is what provides the grid layout that the width row is added to below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QCoreApplication::translate("ViewExport", "PNG-Bild (*.png)"), QCoreApplication::translate("ViewExport", "JPEG-Bild (*.jpg *.jpeg)")});
    dialog.setDefaultSuffix("png");
    // The width sits below the file name and type, in the dialog's own grid
    // (Qt's own dialog, which the program always uses, lays out in one).
    auto* width = new QSpinBox(&dialog);
    width->setAccessibleName(QCoreApplication::translate("ViewExport", "Breite"));
    // The range is at least 16 pixels even when largestWidth is smaller, and otherwise the smaller
    // of largestWidth and kLargestSavedWidth.
    width->setRange(16, std::max(16, std::min(largestWidth, kLargestSavedWidth)));
    // Starts at the window's width, held inside that range, so an unchanged save keeps the
    // window's pixel width where the range allows.
    width->setValue(std::clamp(window.width(), width->minimum(), width->maximum()));
    width->setSuffix(QCoreApplication::translate("ViewExport", " Pixel"));
    auto* height = new QLabel(&dialog);
    const auto showHeight = [&] {
        height->setText(QCoreApplication::translate("ViewExport", "× %1 Pixel").arg(HeightFor(width->value(), window)));
    };
    showHeight();
    // showHeight holds width, height and window by reference; they outlive every signal, since the
    // dialog is run and destroyed within this function.
    QObject::connect(width, &QSpinBox::valueChanged, &dialog, showHeight);
    auto* label = new QLabel(QCoreApplication::translate("ViewExport", "&Breite:"), &dialog);
    label->setBuddy(width);
    // Where the layout is no grid, the width row is not shown and the save uses the box's starting
    // value.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* row = new QHBoxLayout;
        row->addWidget(width);
        row->addWidget(height);
        row->addStretch();
        const int at = grid->rowCount();
        grid->addWidget(label, at, 0);
        grid->addLayout(row, at, 1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The chosen name is turned into bytes by the file-name codec, and the size repeats HeightFor
    // so it matches the height the label showed.
    return SaveViewChoice{QFile::encodeName(dialog.selectedFiles().front()).toStdString(),
                          QSize(width->value(), HeightFor(width->value(), window))};
}

std::string EncodeViewPicture(const QImage& picture, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = NamesJpeg(path);
    // JPEG is written at quality 92 and PNG at Qt's default compression (-1). A failed encoding
    // returns an empty string, which WriteViewPicture treats as failure.
    if (!picture.save(&buffer, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1)) return {};
    return bytes.toStdString();
}

bool WriteViewPicture(const QImage& picture, const std::string& path, const std::string& openPanorama,
                      const orv::strings::Texts& texts, std::string* why) {
    // The same file by any name (a link, another spelling of the folder).
    const QFileInfo target(QFile::decodeName(path.c_str()));
    const QFileInfo open(QFile::decodeName(openPanorama.c_str()));
    // Both files must exist, because canonicalFilePath is empty for a missing file and two empty
    // paths would compare equal.
    if (!openPanorama.empty() && target.exists() && open.exists() &&
        target.canonicalFilePath() == open.canonicalFilePath()) {
        *why = texts.Format(orv::strings::kViewOverPanorama, path);
        return false;
    }
    const std::string bytes = EncodeViewPicture(picture, path);
    // This reason stays as written when encoding fails, since ReplaceFile is then never called.
    std::string reason = "the picture could not be encoded";
    // The replaced file gets mode 0644.
    if (!bytes.empty() && orv::files::ReplaceFile(path, bytes, 0644, &reason)) return true;
    *why = texts.Format(orv::strings::kViewNotSaved, reason);
    return false;
}

}  // namespace orv::app
