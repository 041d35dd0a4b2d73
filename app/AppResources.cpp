#include "AppResources.h"

#include <iterator>

#include "framework/Commands.h"

namespace orv::app {

using namespace orv::framework;

namespace {

int ProjectionCommand(orv::panorama::Projection projection) {
    int index = 0;
    while (orv::panorama::kProjections[index] != projection) ++index;
    return ID_VIEW_PROJECTION + index;
}

}  // namespace

std::optional<orv::panorama::Projection> ProjectionOfCommand(int id) {
    const int index = id - ID_VIEW_PROJECTION;
    if (index < 0 || index >= int(std::size(orv::panorama::kProjections))) return std::nullopt;
    return orv::panorama::kProjections[index];
}

std::vector<Menu> MainMenu() {
    using orv::panorama::Projection;
    const auto choice = [](const char* text, Projection projection) {
        return MenuItem{text, ProjectionCommand(projection), false, true};
    };
    return {
        {"&Datei",
         {{"Ö&ffnen", ID_FILE_OPEN},
          {"&Nächstes Panorama", ID_FILE_NEXT_PANORAMA},
          {"&Vorheriges Panorama", ID_FILE_PREVIOUS_PANORAMA},
          {"Ansicht speichern &unter …", ID_FILE_SAVE},
          {nullptr, 0},
          {"Letzte Datei", ID_FILE_MRU_FILE1, true},
          {nullptr, 0},
          {"B&eenden", ID_APP_EXIT}}},
        {"&Ansicht",
         {{"&Projektion",
           0,
           false,
           false,
           {choice("&Geradlinig", Projection::Rectilinear), choice("&Stereografisch", Projection::Stereographic),
            choice("&Pannini", Projection::Pannini), choice("Fischauge (&flächentreu)", Projection::EquisolidFisheye),
            choice("Fischauge (&abstandstreu)", Projection::EquidistantFisheye),
            choice("Au&tomatisch", Projection::Automatic)}},
          choice("&Kleiner Planet", Projection::LittlePlanet),
          {nullptr, 0},
          {"Automatisch &drehen", ID_VIEW_AUTO_TURN, false, true},
          {"Ansicht k&opieren", ID_EDIT_COPY}}},
        {"&Hilfe", {{"&Über Panorama...", ID_APP_ABOUT}}},
    };
}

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
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
    };
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {96, 48, 32, 16}) icon.addFile(QString(":/icons/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace orv::app
