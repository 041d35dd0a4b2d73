// The program's menu, keyboard shortcuts and icon.
#pragma once

#include <QIcon>
#include <vector>

#include "framework/FrameWindow.h"

namespace orv::app {

std::vector<orv::framework::Menu> MainMenu();
std::vector<orv::framework::Shortcut> MainShortcuts();
// The application icon at 96, 48, 32 and 16 pixels.
QIcon ApplicationIcon();

}  // namespace orv::app
