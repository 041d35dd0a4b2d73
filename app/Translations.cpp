#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "resources/Strings.h"

// The compiled texts sit in a static library: naming their initialiser here
// keeps the linker from dropping them. Q_INIT_RESOURCE names a function of
// the global namespace, so it is called from there.
static void InitTranslationResources() { Q_INIT_RESOURCE(translations); }

namespace orv::app {

namespace {

// Where the build puts the compiled English texts.
constexpr const char* kEnglish = ":/translations/orvalen_en.qm";

std::string Translated(const char* context, const char* german) {
    return QCoreApplication::translate(context, german).toStdString();
}

}  // namespace

bool SpeaksGerman(const QLocale& locale) { return locale.language() == QLocale::German; }

bool InstallTranslations(orv::strings::Texts* texts, const QLocale& locale) {
    *texts = orv::strings::Texts();
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    auto* translator = new QTranslator(app);
    if (SpeaksGerman(locale)) {
        if (translator->load(QLocale(QLocale::German), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
        return true;
    }
    InitTranslationResources();
    if (!translator->load(QString::fromUtf8(kEnglish))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    *texts = orv::strings::Texts(&Translated);
    return true;
}

}  // namespace orv::app
