// The user's language. The program's texts are written in German; under a
// German locale they show as written, with Qt's own dialogs and buttons in
// German too. Under any other locale (C and POSIX included) they show in
// English: the translation compiled into the program's resources, and Qt's
// dialogs as Qt writes them.
#pragma once

#include <QLocale>

#include "resources/Strings.h"

namespace orv::app {

// Whether the program speaks German to a user of this locale.
bool SpeaksGerman(const QLocale& locale);

// Installs the translators for the locale into the running Qt application
// and makes *texts the program's texts in the same language. Once, at the
// start, before any text is made; false when the English translation is
// wanted and cannot be loaded (the texts then stay German).
bool InstallTranslations(orv::strings::Texts* texts, const QLocale& locale = QLocale::system());

}  // namespace orv::app
