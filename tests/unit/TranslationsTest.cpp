// The program's two languages. Under a German locale every text is the German
// one as written; under any other, every text of the string table, the menus
// and the dialogs has its English, with the same placeholders and a mnemonic
// of its own in each menu. Qt's translations load from the program's own
// resources, as the program loads them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/Translations.h"
#include "resources/Strings.h"

namespace {

using orv::framework::Menu;
using orv::framework::MenuItem;

constexpr int kFirstString = orv::strings::kDocumentString, kLastString = orv::strings::kPhotoOpenFilter;

// A Qt application for each test; its translators go with it.
class Translations : public ::testing::Test {
protected:
    int argc = 1;
    char name[8] = "orvalen";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

std::vector<std::string> StringTable(const orv::strings::Texts& in) {
    std::vector<std::string> texts;
    for (int id = kFirstString; id <= kLastString; ++id) texts.push_back(in.Text(id));
    return texts;
}

std::string InMenu(const char* text) { return QCoreApplication::translate("Menu", text).toStdString(); }

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The letter after the single '&' of a menu text, lower case.
char Mnemonic(const std::string& text) {
    const size_t at = text.find('&');
    if (at == std::string::npos || at + 1 >= text.size() || Count(text, "&") != 1) return 0;
    return char(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

// Each menu's texts as shown, its submenus' after it.
void ShownMenus(const std::vector<MenuItem>& items, std::vector<std::vector<std::string>>* menus) {
    std::vector<std::string> shown;
    for (const MenuItem& item : items) {
        if (!item.text) continue;
        shown.push_back(InMenu(item.text));
        if (!item.submenu.empty()) ShownMenus(item.submenu, menus);
    }
    menus->push_back(shown);
}

std::vector<std::vector<std::string>> ShownMenus() {
    std::vector<std::vector<std::string>> menus;
    std::vector<std::string> bar;
    for (const Menu& menu : orv::app::MainMenu()) {
        bar.push_back(InMenu(menu.title));
        ShownMenus(menu.items, &menus);
    }
    menus.push_back(bar);
    return menus;
}

// Every text that opens or runs something has a mnemonic, and no two of a
// menu share one (the recent-file placeholder is never chosen).
void ExpectMnemonicsOfTheirOwn(const std::vector<std::vector<std::string>>& menus) {
    for (const auto& menu : menus) {
        std::set<char> taken;
        for (const std::string& text : menu) {
            if (Count(text, "&") == 0) continue;
            const char letter = Mnemonic(text);
            EXPECT_NE(letter, 0) << text;
            EXPECT_TRUE(taken.insert(letter).second) << "the mnemonic of \"" << text << "\" is taken";
        }
    }
}

TEST(TranslationsLocale, GermanIsSpokenToGermanLocalesOnly) {
    const struct {
        const char* name;
        bool german;
    } cases[] = {{"de_DE", true}, {"de_AT", true}, {"de_CH", true}, {"en_US", false},
                 {"en_GB", false}, {"fr_FR", false}, {"C", false}, {"POSIX", false}};
    for (const auto& c : cases) EXPECT_EQ(orv::app::SpeaksGerman(QLocale(c.name)), c.german) << c.name;
}

TEST_F(Translations, AGermanLocaleSeesTheTextsAsWritten) {
    const std::vector<std::string> written = StringTable({});
    orv::strings::Texts texts(+[](const char*, const char*) { return std::string("not German"); });
    ASSERT_TRUE(orv::app::InstallTranslations(&texts, QLocale("de_DE")));
    EXPECT_EQ(StringTable(texts), written);
    EXPECT_EQ(texts.Text(orv::strings::kPanoramaNotLoaded), "Das Panorama\n%s\nkonnte nicht geladen werden!");
    EXPECT_EQ(InMenu("Ansicht speichern &unter …"), "Ansicht speichern &unter …");
    EXPECT_EQ(QCoreApplication::translate("DocManager", "Öffnen").toStdString(), "Öffnen");
    ExpectMnemonicsOfTheirOwn(ShownMenus());
}

TEST_F(Translations, AnyOtherLocaleSeesEveryTextInEnglish) {
    const std::vector<std::string> german = StringTable({});
    std::vector<std::string> germanMenus;
    for (const auto& menu : ShownMenus()) germanMenus.insert(germanMenus.end(), menu.begin(), menu.end());
    orv::strings::Texts texts;
    ASSERT_TRUE(orv::app::InstallTranslations(&texts, QLocale("en_US")));

    const std::vector<std::string> english = StringTable(texts);
    ASSERT_EQ(english.size(), german.size());
    for (size_t i = 0; i < german.size(); ++i) {
        SCOPED_TRACE(german[i]);
        EXPECT_NE(english[i], german[i]);
        EXPECT_EQ(Count(english[i], "%s"), Count(german[i], "%s"));
        EXPECT_EQ(Count(english[i], "\n"), Count(german[i], "\n"));
    }
    EXPECT_EQ(texts.Format(orv::strings::kPanoramaNotLoaded, "/tmp/a.orvp"),
              "The panorama\n/tmp/a.orvp\ncould not be loaded!");

    std::vector<std::string> englishMenus;
    const auto menus = ShownMenus();
    for (const auto& menu : menus) englishMenus.insert(englishMenus.end(), menu.begin(), menu.end());
    ASSERT_EQ(englishMenus.size(), germanMenus.size());
    for (size_t i = 0; i < germanMenus.size(); ++i) {
        // A name is the same in both languages.
        if (germanMenus[i] != "&Pannini") {
            EXPECT_NE(englishMenus[i], germanMenus[i]);
        }
    }
    EXPECT_EQ(InMenu("&Datei"), "&File");
    ExpectMnemonicsOfTheirOwn(menus);

    // The dialogs' texts and the shell's.
    EXPECT_EQ(QCoreApplication::translate("DocManager", "Öffnen").toStdString(), "Open");
    EXPECT_EQ(QCoreApplication::translate("ViewExport", "× %1 Pixel").toStdString(), "× %1 pixels");
    EXPECT_EQ(texts.Translate("Document", "Unbenannt"), "Untitled");
    // The texts made before stay German: the language is the value handed
    // down, not a setting of the process.
    EXPECT_EQ(orv::strings::Texts().Translate("Document", "Unbenannt"), "Unbenannt");
}

}  // namespace
