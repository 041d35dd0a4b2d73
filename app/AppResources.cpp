/*
 * Builds the main window's menu tree, its keyboard shortcuts and its icon, and maps projection
 * commands to and from their place in kProjections. Each projection's command number is
 * ID_VIEW_PROJECTION plus its index in kProjections. ProjectionCommand uses this to number the
 * menu's choices, and ProjectionOfCommand uses it to turn a chosen command back into a projection.
 * Menu texts pass through QT_TRANSLATE_NOOP in the "Menu" context: they stay the source texts here
 * and are only marked for translation.
 */
#include "AppResources.h"

#include <QtGlobal>

#include <iterator>

#include "framework/Commands.h"

namespace orv::app {

using namespace orv::framework;

namespace {

// Finds the projection's position in kProjections by a linear search from the front and adds it to
// ID_VIEW_PROJECTION. For example, the projection at index 2 gets ID_VIEW_PROJECTION + 2. The
// search stops only on a match, so the projection passed has to be one listed in kProjections.
int ProjectionCommand(orv::panorama::Projection projection) {
    int index = 0;
    while (orv::panorama::kProjections[index] != projection) ++index;
    return ID_VIEW_PROJECTION + index;
}

}  // namespace

std::optional<orv::panorama::Projection> ProjectionOfCommand(int id) {
    // The inverse of ProjectionCommand: ID_VIEW_PROJECTION + 2 gives index 2 and so
    // kProjections[2]. Any id below ID_VIEW_PROJECTION gives a negative index.
    const int index = id - ID_VIEW_PROJECTION;
    // Both bounds are checked, so every command outside the projections' block, such as
    // ID_FILE_NEXT_PANORAMA, yields no projection.
    if (index < 0 || index >= int(std::size(orv::panorama::kProjections))) return std::nullopt;
    return orv::panorama::kProjections[index];
}

std::vector<Menu> MainMenu() {
    using orv::panorama::Projection;
    // Each projection item gets its command from ProjectionCommand and its fourth field set to
    // true, as the auto-turn and loop items are. The application's checked query marks whichever
    // projection the view's camera currently uses.
    const auto choice = [](const char* text, Projection projection) {
        return MenuItem{text, ProjectionCommand(projection), false, true};
    };
    // Little Planet stands outside the Projection submenu, but its command comes from the same
    // numbering, so ProjectionOfCommand and OnCommand treat it like the others.
    return {
        {QT_TRANSLATE_NOOP("Menu", "&Datei"),
         {{QT_TRANSLATE_NOOP("Menu", "Ö&ffnen"), ID_FILE_OPEN},
          {QT_TRANSLATE_NOOP("Menu", "&Nächstes Panorama"), ID_FILE_NEXT_PANORAMA},
          {QT_TRANSLATE_NOOP("Menu", "&Vorheriges Panorama"), ID_FILE_PREVIOUS_PANORAMA},
          {QT_TRANSLATE_NOOP("Menu", "Ansicht speichern &unter …"), ID_FILE_SAVE},
          {nullptr, 0},
          {QT_TRANSLATE_NOOP("Menu", "Letzte Datei"), ID_FILE_MRU_FILE1, true},
          {nullptr, 0},
          {QT_TRANSLATE_NOOP("Menu", "B&eenden"), ID_APP_EXIT}}},
        {QT_TRANSLATE_NOOP("Menu", "&Ansicht"),
         {{QT_TRANSLATE_NOOP("Menu", "&Projektion"),
           0,
           false,
           false,
           {choice(QT_TRANSLATE_NOOP("Menu", "&Geradlinig"), Projection::Rectilinear),
            choice(QT_TRANSLATE_NOOP("Menu", "&Stereografisch"), Projection::Stereographic),
            choice(QT_TRANSLATE_NOOP("Menu", "&Pannini"), Projection::Pannini),
            choice(QT_TRANSLATE_NOOP("Menu", "Fischauge (&flächentreu)"), Projection::EquisolidFisheye),
            choice(QT_TRANSLATE_NOOP("Menu", "Fischauge (&abstandstreu)"), Projection::EquidistantFisheye),
            choice(QT_TRANSLATE_NOOP("Menu", "Au&tomatisch"), Projection::Automatic)}},
          choice(QT_TRANSLATE_NOOP("Menu", "&Kleiner Planet"), Projection::LittlePlanet),
          {nullptr, 0},
          {QT_TRANSLATE_NOOP("Menu", "Automatisch &drehen"), ID_VIEW_AUTO_TURN, false, true},
          {QT_TRANSLATE_NOOP("Menu", "O&bjektive …"), ID_VIEW_LENSES, false, false, {}, true},
          {QT_TRANSLATE_NOOP("Menu", "Ansicht k&opieren"), ID_EDIT_COPY}}},
        {QT_TRANSLATE_NOOP("Menu", "&Video"),
         {{QT_TRANSLATE_NOOP("Menu", "&Abspielen/Anhalten"), ID_VIDEO_PLAY},
          {QT_TRANSLATE_NOOP("Menu", "5 s &zurück"), ID_VIDEO_BACK},
          {QT_TRANSLATE_NOOP("Menu", "5 s &vor"), ID_VIDEO_FORWARD},
          {nullptr, 0},
          {QT_TRANSLATE_NOOP("Menu", "&Wiederholen"), ID_VIDEO_LOOP, false, true}}},
        {QT_TRANSLATE_NOOP("Menu", "&Hilfe"), {{QT_TRANSLATE_NOOP("Menu", "&Über Panorama..."), ID_APP_ABOUT}}},
    };
}

// Several keys lead to the same command. For example, PageDown and Space both step to the next
// panorama, and K and the keyboard's media keys both toggle playback. The editing commands have
// both the Ctrl forms and the Shift/Alt forms.
std::vector<Shortcut> MainShortcuts() {
    return {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_PageDown), ID_FILE_NEXT_PANORAMA},
        {QKeySequence(Qt::Key_Space), ID_FILE_NEXT_PANORAMA},
        {QKeySequence(Qt::Key_PageUp), ID_FILE_PREVIOUS_PANORAMA},
        {QKeySequence(Qt::Key_Backspace), ID_FILE_PREVIOUS_PANORAMA},
        {QKeySequence(Qt::Key_K), ID_VIDEO_PLAY},
        {QKeySequence(Qt::Key_MediaTogglePlayPause), ID_VIDEO_PLAY},
        {QKeySequence(Qt::Key_MediaPlay), ID_VIDEO_PLAY},
        {QKeySequence(Qt::Key_Comma), ID_VIDEO_BACK},
        {QKeySequence(Qt::Key_Period), ID_VIDEO_FORWARD},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
    };
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size is added from its own resource file, so QIcon can choose the size closest to where
    // it is drawn instead of scaling one picture.
    for (int size : {96, 48, 32, 16}) icon.addFile(QString(":/icons/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace orv::app
