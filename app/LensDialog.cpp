/*
 * Builds the modal lens dialog for a dual-lens camera. There are four degree boxes, each allowed
 * kMostNudge either side of the value the stitch found. They start at the lenses as drawn now, and
 * a reset button puts back the found values. The constructor keeps the found lenses in m_found and
 * SetValues fills the boxes. Nudge turns the boxes' values back into differences from m_found.
 */
#include "app/LensDialog.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::app {

namespace {

// The dialog's German text in the program's language (the texts are marked
// where they stand, for the translations' tool).
QString Text(const char* german) { return QCoreApplication::translate("LensDialog", german); }

// A value in degrees, kMostNudge either side of what was found.
QDoubleSpinBox* DegreesBox(double found, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    // The range is centred on the found value, not on the current one, so any nudge the box allows
    // stays within kMostNudge either way.
    box->setRange(found - orv::panorama::kMostNudge, found + orv::panorama::kMostNudge);
    box->setSuffix(QStringLiteral(" °"));
    return box;
}

}  // namespace

LensDialog::LensDialog(const orv::panorama::CameraStitch& stitch, QWidget* parent)
    : QDialog(parent), m_found(stitch.found) {
    setWindowTitle(Text(QT_TRANSLATE_NOOP("LensDialog", "Objektive")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const QString model = stitch.model.empty()
                              ? Text(QT_TRANSLATE_NOOP("LensDialog", "eine Kamera, die sich nicht nennt"))
                              : QString::fromStdString(stitch.model);
    auto* about = new QLabel(Text(QT_TRANSLATE_NOOP("LensDialog", "Wie die Bilder der beiden Objektive von %1 "
                                                                  "zusammengefügt werden. Die Werte gelten für alle "
                                                                  "Aufnahmen dieser Kamera."))
                                 .arg(model),
                             this);
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    layout->addWidget(about);

    auto* form = new QFormLayout;
    // Only two sets of values are edited here: lens 0's field of view, and lens 1's yaw, pitch and
    // roll.
    const orv::panorama::FisheyeLens& back = m_found[1];
    m_field = DegreesBox(m_found[0].fieldDegrees, this);
    m_yaw = DegreesBox(back.yaw, this);
    m_pitch = DegreesBox(back.pitch, this);
    m_roll = DegreesBox(back.roll, this);
    form->addRow(Text(QT_TRANSLATE_NOOP("LensDialog", "&Bildwinkel:")), m_field);
    form->addRow(Text(QT_TRANSLATE_NOOP("LensDialog", "Naht &gieren:")), m_yaw);
    form->addRow(Text(QT_TRANSLATE_NOOP("LensDialog", "Naht &nicken:")), m_pitch);
    form->addRow(Text(QT_TRANSLATE_NOOP("LensDialog", "Naht &rollen:")), m_roll);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(QT_TRANSLATE_NOOP("LensDialog", "OK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(QT_TRANSLATE_NOOP("LensDialog", "Abbrechen")));
    QPushButton* found =
        buttons->addButton(Text(QT_TRANSLATE_NOOP("LensDialog", "&Wie gefunden")), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The reset only refills the boxes with the found values and leaves the dialog open; Nudge
    // then yields zero for every value.
    connect(found, &QPushButton::clicked, this, [this] { SetValues(m_found); });
    layout->addWidget(buttons);
    // The boxes start at the lenses as drawn now, which may already carry an earlier nudge; a
    // value outside a box's range is clamped to it by the spin box.
    SetValues(stitch.lenses);
}

void LensDialog::SetValues(const std::array<orv::panorama::FisheyeLens, 2>& lenses) {
    m_field->setValue(lenses[0].fieldDegrees);
    m_yaw->setValue(lenses[1].yaw);
    m_pitch->setValue(lenses[1].pitch);
    m_roll->setValue(lenses[1].roll);
}

orv::panorama::LensNudge LensDialog::Nudge() const {
    // Kept to the hundredth the boxes show, so that "as found" is no nudge.
    auto difference = [](double set, double found) { return std::round((set - found) * 100) / 100; };
    const orv::panorama::FisheyeLens& back = m_found[1];
    // Example: a found yaw of 1.234 shows as 1.23. Left untouched, the box returns 1.23, and
    // round((1.23 - 1.234) * 100) / 100 = round(-0.4) / 100, which is 0.
    return {difference(m_field->value(), m_found[0].fieldDegrees), difference(m_yaw->value(), back.yaw),
            difference(m_pitch->value(), back.pitch), difference(m_roll->value(), back.roll)};
}

}  // namespace orv::app
