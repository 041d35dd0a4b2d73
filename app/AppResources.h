// The program's menu, keyboard shortcuts and icon.
#pragma once

#include <QIcon>
#include <optional>
#include <vector>

#include "framework/FrameWindow.h"
#include "panorama/geometry/Projection.h"

namespace orv::app {

// The program's own commands, numbered above the shell's: the projections,
// in the order of kProjections.
constexpr int ID_VIEW_PROJECTION = 0x8100;
// The next and the previous panorama in the open file's folder.
constexpr int ID_FILE_NEXT_PANORAMA = 0x8120;
constexpr int ID_FILE_PREVIOUS_PANORAMA = 0x8121;
// Turning by itself, on and off.
constexpr int ID_VIEW_AUTO_TURN = 0x8130;
// A dual-lens camera's lenses nudged (LensDialog), there while one is shown.
constexpr int ID_VIEW_LENSES = 0x8131;
// A video's commands: play or pause, back and on by kVideoSeekSeconds, and
// starting again at its end (the LoopVideo preference). Their keys leave the
// arrows to turning the view and Space to the folder's next file: K and the
// keyboard's play keys, comma and period.
constexpr int ID_VIDEO_PLAY = 0x8140;
constexpr int ID_VIDEO_BACK = 0x8141;
constexpr int ID_VIDEO_FORWARD = 0x8142;
constexpr int ID_VIDEO_LOOP = 0x8143;
constexpr double kVideoSeekSeconds = 5;
// The projection a command chooses; none for any other command.
std::optional<orv::panorama::Projection> ProjectionOfCommand(int id);

std::vector<orv::framework::Menu> MainMenu();
std::vector<orv::framework::Shortcut> MainShortcuts();
// The application icon at 96, 48, 32 and 16 pixels.
QIcon ApplicationIcon();

}  // namespace orv::app
