// Pieces of the shell without a window: the command line, the recent-file
// list in the registry, and the desktop export: the Exec line's quoting, the
// user's default application, and several instances exporting at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DesktopExport.h"
#include "appbase/CommandLine.h"
#include "appbase/DocTemplate.h"
#include "appbase/RecentFileList.h"
#include "resources/Strings.h"
#include "support/Processes.h"
#include "support/TestRegistry.h"

using namespace orv::app;

using orv::appbase::CommandLineInfo;
using orv::appbase::ParseCommandLine;

TEST(CommandLine, Forms) {
    struct Case {
        std::vector<std::string> args;
        CommandLineInfo::Action action;
        std::string file;
    };
    // No arguments start a new document; one path opens it with its spaces; /p and /P both print;
    // /p without a file falls back to a new document; of several files only the first is opened; $
    // and quotes pass through unchanged.
    const Case cases[] = {
        {{}, CommandLineInfo::Action::FileNew, ""},
        {{"/home/anna/Bilder/a b.orvp"}, CommandLineInfo::Action::FileOpen, "/home/anna/Bilder/a b.orvp"},
        {{"/p", "/tmp/x.orvp"}, CommandLineInfo::Action::FilePrint, "/tmp/x.orvp"},
        {{"/P", "/tmp/x.orvp"}, CommandLineInfo::Action::FilePrint, "/tmp/x.orvp"},
        {{"/pt", "/tmp/x.orvp", "printer", "driver", "port"}, CommandLineInfo::Action::FilePrintTo, "/tmp/x.orvp"},
        {{"/p"}, CommandLineInfo::Action::FileNew, ""},
        {{"/pfad/mit$dollar\"und'quote"}, CommandLineInfo::Action::FileOpen, "/pfad/mit$dollar\"und'quote"},
        {{"a.orvp", "b.orvp"}, CommandLineInfo::Action::FileOpen, "a.orvp"},
    };
    for (const Case& c : cases) {
        const CommandLineInfo info = ParseCommandLine(c.args);
        // The first argument labels a failing case.
        EXPECT_EQ(info.action, c.action) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(info.fileName, c.file);
    }
    // /pt takes the file, then printer, driver and port in that order.
    const auto printTo = ParseCommandLine({"/pt", "/x.orvp", "P", "D", "O"});
    EXPECT_EQ(printTo.printerName, "P");
    EXPECT_EQ(printTo.portName, "O");
}

// The program's own document string, and strings that stop early: a field
// the text does not reach is missing, an empty one is there.
TEST(DocStrings, FieldsInOrderMissingOnlyBeyondTheText) {
    // The program's document string, split into its newline-separated fields.
    const orv::appbase::DocStrings full = orv::appbase::ParseDocStrings(orv::strings::Texts().Text(orv::strings::kDocumentString));
    ASSERT_TRUE(full.fileTypeName.has_value());
    // The filter extension field holds both extensions joined by a semicolon.
    EXPECT_EQ(full.filterExtension, ".orvp;.orvp2");
    EXPECT_FALSE(full.windowTitle->empty());

    // Three fields: the second is empty, so documentName is present but "", while every field
    // after "Neu" is absent.
    const orv::appbase::DocStrings shorter = orv::appbase::ParseDocStrings("Titel\n\nNeu");
    EXPECT_EQ(shorter.windowTitle, "Titel");
    EXPECT_EQ(shorter.documentName, "");
    EXPECT_EQ(shorter.newName, "Neu");
    EXPECT_FALSE(shorter.filterName.has_value());
    EXPECT_FALSE(shorter.fileTypeName.has_value());
}

TEST(RecentFileList, KeepsFourMostRecentFirstAcrossRuns) {
    orv::test::TestRegistry t;
    const std::string key = "Software\\TessalyCAD\\orvalen\\Recent File List";
    {
        orv::appbase::RecentFileList list(t.Files(), key, 4);
        list.Load();
        // Adding a to d gives d, c, b, a; e pushes a out; adding c again moves it to the front
        // instead of duplicating it, giving c, e, d, b.
        for (const char* p : {"/a.orvp", "/b.orvp", "/c.orvp", "/d.orvp", "/e.orvp", "/c.orvp"}) list.Add(p);
        list.Save();
    }
    orv::appbase::RecentFileList next(t.Files(), key, 4);
    next.Load();
    // The order survives Save and a Load into a new object.
    EXPECT_EQ(next.Entries(), std::vector<std::string>({"/c.orvp", "/e.orvp", "/d.orvp", "/b.orvp"}));
    // Removing index 1 drops "/e.orvp", leaving c, d, b, and the new path then goes first.
    next.Remove(1);
    next.Add("/mit\nneuer Zeile und ümlaut.orvp");
    next.Save();
    orv::appbase::RecentFileList third(t.Files(), key, 4);
    third.Load();
    EXPECT_EQ(third.Entries(),
              std::vector<std::string>({"/mit\nneuer Zeile und ümlaut.orvp", "/c.orvp", "/d.orvp", "/b.orvp"}));
    const std::string hive = t.UserHiveText();
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\TessalyCAD\\orvalen\\Recent File List]"), std::string::npos);
    // A value containing a newline is stored as hex(1) rather than as a quoted string.
    EXPECT_NE(hive.find("\"File1\"=hex(1):"), std::string::npos) << "a newline keeps its bytes";
}

TEST(DesktopExport, ExecArgumentsAreQuotedForTheDesktopEntry) {
    // The path is wrapped in double quotes; $, " and ` get an escaping backslash that is doubled
    // again for the entry's string escaping, so two backslashes appear before them and four stand
    // for one backslash; % is doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/orvalen", "\"/usr/bin/orvalen\""},
        {"/opt/mit leer/orvalen", "\"/opt/mit leer/orvalen\""},
        {"/opt/$HOME/x", "\"/opt/\\\\$HOME/x\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/`cmd`", "\"/opt/\\\\`cmd\\\\`\""},
        {"/opt/100%f/orvalen", "\"/opt/100%%f/orvalen\""},
    };
    for (const auto& [path, quoted] : cases) EXPECT_EQ(QuoteExecArgument(path), quoted) << path;
}

namespace {

// Executable path, the two extensions, the type's display name and one icon entry.
DesktopExportInput SomeExport() {
    return DesktopExportInput{"/usr/bin/orvalen", {".orvp", ".orvp2"}, "Tessaly CAD Panorama", {{16, "png"}}};
}

}  // namespace

TEST(DesktopExport, TheDefaultIsSetOnlyWhereTheTypeHasNone) {
    orv::test::TestRegistry t;
    DesktopCacheRefresh refresh;
    const std::string mimeapps = t.Home().ConfigHome() + "/mimeapps.list";
    // The system config and data directories point into the test home, so a real system's defaults
    // cannot change the result; the 1 makes setenv overwrite.
    setenv("XDG_CONFIG_DIRS", (t.Home().ConfigHome() + "/system").c_str(), 1);
    setenv("XDG_DATA_DIRS", (t.Home().DataHome() + "/system").c_str(), 1);

    // None anywhere: ours is added, the rest of the file kept.
    orv::test::WriteFile(mimeapps, "[Added Associations]\nimage/png=viewer.desktop;\n");
    // The Added Associations section stays and a Default Applications section is appended with the
    // program's entry.
    ASSERT_TRUE(ExportToDesktop(SomeExport(), refresh));
    EXPECT_EQ(orv::test::ReadFile(mimeapps),
              "[Added Associations]\nimage/png=viewer.desktop;\n"
              "[Default Applications]\napplication/x-tessalycad-panorama=tessalycad-orvalen.desktop\n");

    // The user chose another program: it stays, at every later start.
    const std::string chosen = "[Default Applications]\napplication/x-tessalycad-panorama=other.desktop\n";
    orv::test::WriteFile(mimeapps, chosen);
    ASSERT_TRUE(ExportToDesktop(SomeExport(), refresh));
    // A default already naming another program leaves the file byte for byte.
    EXPECT_EQ(orv::test::ReadFile(mimeapps), chosen);

    // A default of the system's counts as well.
    std::filesystem::remove(mimeapps);
    // The system file in XDG_CONFIG_DIRS already gives the type a default, so no user file is
    // created.
    orv::test::WriteFile(t.Home().ConfigHome() + "/system/mimeapps.list", chosen);
    ASSERT_TRUE(ExportToDesktop(SomeExport(), refresh));
    EXPECT_FALSE(std::filesystem::exists(mimeapps));
    // Unset so later tests see no leftover directories.
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("XDG_DATA_DIRS");
}

TEST(DesktopExport, AnInstalledEntryIsNotHiddenByTheUsers) {
    orv::test::TestRegistry t;
    DesktopCacheRefresh refresh;
    refresh.Wait();
    const std::string system = t.Home().DataHome() + "/system";
    // A missing directory comes first, so the lookup has to walk past it to find the system
    // directory.
    setenv("XDG_DATA_DIRS", ("/nowhere:" + system).c_str(), 1);
    const std::string user = t.Home().DataHome() + "/applications/tessalycad-orvalen.desktop";
    const std::string mimeapps = t.Home().ConfigHome() + "/mimeapps.list";
    // Not installed: the user's desktop gets the entry and the default.
    ASSERT_TRUE(ExportToDesktop(SomeExport(), refresh));
    // Waits for the background cache refresh so the files it touches are in place before the
    // checks.
    refresh.Wait();
    EXPECT_TRUE(std::filesystem::exists(user));
    EXPECT_TRUE(std::filesystem::exists(mimeapps));
    // Installed: the copy made before goes, and nothing else is touched.
    orv::test::WriteFile(system + "/applications/tessalycad-orvalen.desktop", "[Desktop Entry]\n");
    // An edit made after the first export, which the second export must not undo.
    const std::string chosen = orv::test::ReadFile(mimeapps) + "[Added Associations]\nimage/jpeg=other.desktop;\n";
    orv::test::WriteFile(mimeapps, chosen);
    // Removed so its absence afterwards shows the second export created nothing there.
    std::filesystem::remove_all(t.Home().DataHome() + "/mime");
    ASSERT_TRUE(ExportToDesktop(SomeExport(), refresh));
    refresh.Wait();
    EXPECT_FALSE(std::filesystem::exists(user));
    EXPECT_FALSE(std::filesystem::exists(t.Home().DataHome() + "/mime"));
    EXPECT_EQ(orv::test::ReadFile(mimeapps), chosen);
    unsetenv("XDG_DATA_DIRS");
}

TEST(DesktopExport, InstancesExportingAtOnceAllSucceed) {
    orv::test::TestRegistry t;
    DesktopCacheRefresh refresh;
    constexpr int kProcesses = 4, kRounds = 10;
    // Four child processes each run ten exports against the same home at once; the helper returns
    // how many children report failures.
    const int failing = orv::test::ChildrenFailing(kProcesses, [](int) {
        DesktopCacheRefresh refresh;  // the child's own: a thread is not forked with it
        int failures = 0;
        // Counts the rounds in which ExportToDesktop returned false.
        for (int i = 0; i < kRounds; ++i) failures += !ExportToDesktop(SomeExport(), refresh);
        refresh.Wait();
        return failures;
    });
    EXPECT_EQ(failing, 0) << "every export wrote every file";
    refresh.Wait();
    const std::string entry = orv::test::ReadFile(t.Home().DataHome() + "/applications/tessalycad-orvalen.desktop");
    // The entry runs from its header to its last line, with no text from two writers mixed in.
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n") && entry.ends_with("Terminal=false\n")) << entry;
    EXPECT_EQ(entry.find("Drucken"), std::string::npos) << "no print action";
    EXPECT_EQ(entry.find("image/"), std::string::npos) << "no photo type";
    // No temporary file is left anywhere below the data home once all writers have finished.
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.Home().DataHome())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}
