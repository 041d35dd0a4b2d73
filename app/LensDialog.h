// "Objektive …": the nudge for a dual-lens camera that stitches badly. The
// lenses' field of view and the seam's yaw, pitch and roll (the back lens's
// turn) as they are drawn now, to be changed; what the user sets is kept as
// its difference from what the stitch found, for the camera's model, and
// every later file of that camera is drawn with it.
#pragma once

#include <QDialog>

#include "panorama/camera/CameraStitch.h"

class QDoubleSpinBox;

namespace orv::app {

class LensDialog : public QDialog {
public:
    LensDialog(const orv::panorama::CameraStitch& stitch, QWidget* parent);

    // The nudge the values set, from what the stitch found.
    orv::panorama::LensNudge Nudge() const;

private:
    void SetValues(const std::array<orv::panorama::FisheyeLens, 2>& lenses);

    std::array<orv::panorama::FisheyeLens, 2> m_found;
    QDoubleSpinBox* m_field = nullptr;
    QDoubleSpinBox* m_yaw = nullptr;
    QDoubleSpinBox* m_pitch = nullptr;
    QDoubleSpinBox* m_roll = nullptr;
};

}  // namespace orv::app
