// The settings store: get-or-create reads, the two encodings, "%.10lf" text,
// a decimal comma read as a point, independence from the process locale, and
// the fall-back root when HKEY_CURRENT_USER\Software\TessalyCAD cannot be made.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/registry/Utf16.h"
#include "settings/CMSettingsStore.h"
#include "support/FaultyRegistry.h"
#include "support/TestRegistry.h"

using namespace orv::settings;

using namespace orv::reg;
using orv::test::FaultyRegistry;
using orv::test::TestRegistry;

namespace {

// Settings key path below the user root, used when the company key can be created; one test checks
// the shorter path without its first two parts instead.
const char* kSettings = "Software\\TessalyCAD\\Orvalen\\Settings";

// Encodes the UTF-8 text as UTF-16 bytes with a terminating NUL, since the first test expects 2 *
// 12 + 2 bytes for a 12-character text.
std::vector<uint8_t> Text(const char* s) { return Utf8ToUtf16Bytes(s, true); }

// Returns the raw bytes of a value below the user root, or an empty vector when the key or value
// is missing, so the tests tell absent values from stored ones by emptiness; type, when given,
// receives the registry type.
std::vector<uint8_t> Stored(Registry& r, const char* keyPath, const char* name, uint32_t* type = nullptr) {
    Key key;
    if (r.OpenKey(CurrentUserRoot(), keyPath, &key) != Status::Ok) return {};
    uint32_t size = 0;
    // The first query passes no buffer and only learns the size; the second fills a buffer of
    // exactly that size.
    if (r.QueryValue(key, name, type, nullptr, &size) != Status::Ok) return {};
    std::vector<uint8_t> data(size);
    r.QueryValue(key, name, type, data.data(), &size);
    return data;
}

// Reads the seven preferences as the frame and the view read them.
void ReadAllPreferences(SettingsSource& settings) {
    // Two stores over one source, as the frame and the view each hold their own; every get that
    // finds its value missing writes the default it was given.
    CMSettingsStore frame(settings);
    frame.GetDword("WindowWidth", 800);
    frame.GetDword("WindowHeight", 800);
    CMSettingsStore view(settings);
    view.GetDword("EnableMipmaps", 1);
    view.GetDouble("MouseDrag", 0.3);
    view.GetDouble("MouseInertia", 0.15);
    view.GetDouble("MouseLockDrag", 0.35);
    view.GetDouble("LogoSize", 100);
}

}  // namespace

TEST(SettingsStore, FirstStartWritesTheSevenDefaultsWithTheirEncodings) {
    TestRegistry t;
    ReadAllPreferences(t.Settings());
    // The hive must end with this section: missing values are appended in the order they were
    // read, whole numbers as dword hex (800 is 0x320) and doubles as text with ten decimals.
    const std::string expected =
        "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n"
        "\"WindowWidth\"=dword:00000320\n"
        "\"WindowHeight\"=dword:00000320\n"
        "\"EnableMipmaps\"=dword:00000001\n"
        "\"MouseDrag\"=\"0.3000000000\"\n"
        "\"MouseInertia\"=\"0.1500000000\"\n"
        "\"MouseLockDrag\"=\"0.3500000000\"\n"
        "\"LogoSize\"=\"100.0000000000\"\n\n";
    const std::string text = t.UserHiveText();
    // Other sections may come before the settings, so only the tail is compared; the ASSERT stops
    // substr from running on a shorter text.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;

    uint32_t type = 0;
    // Doubles are stored as string-typed values, not as binary.
    const auto drag = Stored(t.Files(), kSettings, "MouseDrag", &type);
    EXPECT_EQ(type, kString);
    // "0.3000000000" has 12 characters at 2 bytes each in UTF-16, plus 2 bytes for the NUL, giving
    // 26.
    EXPECT_EQ(drag.size(), 2u * 12 + 2) << "UTF-16 text with its terminating NUL";
    EXPECT_EQ(drag, Text("0.3000000000"));

    // A second start reads them back unchanged and writes nothing.
    ReadAllPreferences(t.Settings());
    // Comparing the whole hive text shows that reading present values neither rewrites nor
    // reorders them.
    EXPECT_EQ(t.UserHiveText(), text);
}

TEST(SettingsStore, StoredTextsReadAsNumbers) {
    struct Case {
        const char* stored;
        double expected;
    };
    // Leading whitespace is skipped and parsing stops at the first character that cannot continue
    // a number; a comma counts as the point; a dangling exponent is dropped; "inf", hex and texts
    // without digits give 0; an overflowing exponent gives HUGE_VAL. "1,000.5" gives 1.0 because
    // the comma becomes the point and the second point ends the number.
    const Case cases[] = {
        {"0,5", 0.5},          {"0.5", 0.5},        {"  -1.5e2xyz", -150.0}, {"+3", 3.0},
        {".25", 0.25},         {"7.", 7.0},         {"1e", 1.0},             {"2e+x", 2.0},
        {"abc", 0.0},          {"", 0.0},           {"-", 0.0},              {"inf", 0.0},
        {"0x10", 0.0},         {"1,000.5", 1.0},    {"\t\n4", 4.0},          {"1e400", HUGE_VAL},
        {"12 34", 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TestRegistry t;
        // A fresh registry per case, so one case's write cannot feed the next.
        t.SetSetting("MouseDrag", kString, Text(c.stored));
        // Unparsable text yields 0.0, not the default 0.3: in none of these cases is a present
        // value replaced by its default.
        EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseDrag", 0.3), c.expected);
        // Even "abc" and "" stay as stored, so reading never turns a present value into the
        // default text.
        EXPECT_EQ(Stored(t.Files(), kSettings, "MouseDrag"), Text(c.stored)) << "a value that was read stays";
    }
}

// GetDword reads the first four bytes as a little-endian number, whatever type the registry
// records.
TEST(SettingsStore, WholeNumbersIgnoreTheStoredType) {
    TestRegistry t;
    t.SetSetting("EnableMipmaps", kString, {0x31, 0x00, 0x00, 0x00});  // the text "1"
    // The bytes 0x31 0x00 0x00 0x00 read as 0x31, which is 49, not as the parsed text.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDword("EnableMipmaps", 1), 49u);
    t.SetDwordSetting("EnableMipmaps", 0);
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDword("EnableMipmaps", 1), 0u);
    t.SetSetting("WindowWidth", kBinary, {0x00, 0x04, 0, 0, 0xff, 0xff});  // longer: first four bytes
    // 0x00 0x04 little-endian is 0x0400, which is 1024; the trailing 0xff bytes are ignored.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDword("WindowWidth", 800), 1024u);

    // Fewer than four bytes make no whole number: the default replaces them.
    t.SetSetting("WindowHeight", kDword, {0x05, 0x00});
    // Two bytes are too short, so 800 is returned and written over them.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDword("WindowHeight", 800), 800u);
    uint32_t type = 0;
    // 800 as a little-endian dword is 0x20 0x03 0 0, and the stored type becomes dword as well.
    EXPECT_EQ(Stored(t.Files(), kSettings, "WindowHeight", &type), std::vector<uint8_t>({0x20, 0x03, 0, 0}));
    EXPECT_EQ(type, kDword);

    // Strings read other types' bytes as UTF-16 up to the first NUL.
    t.SetSetting("Name", kBinary, {'a', 0, 'b', 0, 0, 0, 'c', 0});
    // The binary bytes give 'a' and 'b', then a NUL ends the text, so the 'c' after it is dropped.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetString("Name", u"x"), u"ab");
}

// The store keeps no values between calls: after the hive is emptied behind it, the same store
// object finds each value missing again and writes the new default.
TEST(SettingsStore, ValueDeletedWhileRunningIsRecreated) {
    TestRegistry t;
    CMSettingsStore store(t.Settings());
    EXPECT_EQ(store.GetDword("WindowWidth", 1024), 1024u);
    // Rewriting the user hive file with only the section header removes every value while the
    // store still holds its key.
    orv::test::WriteFile(t.Home().UserHive(), "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n");
    EXPECT_DOUBLE_EQ(store.GetDouble("MouseInertia", 0.15), 0.15);
    EXPECT_EQ(store.GetDword("WindowWidth", 640), 640u);
    // 640 is 0x280, stored little-endian as 0x80 0x02 0 0.
    EXPECT_EQ(Stored(t.Files(), kSettings, "WindowWidth"), std::vector<uint8_t>({0x80, 0x02, 0, 0}));
}

TEST(SettingsStore, DefaultIsTheParsedTextWhenWrittenBack) {
    TestRegistry t;
    // 1/3 is written as 0.3333333333 and read back from that text.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseDrag", 1.0 / 3.0), 0.3333333333);
    // Ten fixed decimals: whole numbers get ".0000000000", and large values print all their
    // integer digits rather than an exponent.
    EXPECT_EQ(FormatSettingsDouble(100), "100.0000000000");
    EXPECT_EQ(FormatSettingsDouble(-0.15), "-0.1500000000");
    EXPECT_EQ(FormatSettingsDouble(1e20), "100000000000000000000.0000000000");
}

TEST(SettingsStore, GermanNumericLocaleChangesNothing) {
    TestRegistry t;
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the test needs the generated de_DE locale";
    char probe[16];
    // Confirms the switch took effect, so the checks below really run under a decimal-comma
    // locale.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale really uses a decimal comma";

    // The default is still written with a point and reads back as exactly 0.3.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseDrag", 0.3), 0.3);
    EXPECT_EQ(Stored(t.Files(), kSettings, "MouseDrag"), Text("0.3000000000"));
    t.SetSetting("MouseInertia", kString, Text("0.25"));
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseInertia", 0.15), 0.25);
    t.SetSetting("MouseInertia", kString, Text("0,75"));
    // The comma form gives the same number as the point form under this locale too.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseInertia", 0.15), 0.75);
    // The locale is process-wide, so it is restored for the tests that follow.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(SettingsStore, WithoutTheCompanyKeyValuesLandBelowTheUserRoot) {
    TestRegistry t;
    FaultyRegistry faulty(t.Files());
    // Only creating the company key fails; deeper paths are still allowed, so the store falls back
    // to creating the product path directly below the user root.
    faulty.failCreate = [](const std::string& path) { return path == "Software\\TessalyCAD"; };
    SettingsSource settings(faulty);
    EXPECT_EQ(CMSettingsStore(settings).GetDword("WindowWidth", 800), 800u);
    // The value lands under the shorter path, with 800 stored as 0x20 0x03 0 0.
    EXPECT_EQ(Stored(t.Files(), "Orvalen\\Settings", "WindowWidth"), std::vector<uint8_t>({0x20, 0x03, 0, 0}));
    // Nothing is written under the full path.
    EXPECT_TRUE(Stored(t.Files(), kSettings, "WindowWidth").empty());
}

TEST(SettingsStore, FailedWritesStillGiveTheDefault) {
    TestRegistry t;
    FaultyRegistry faulty(t.Files());
    // Every value write fails, while keys can still be created.
    faulty.failSet = [](const std::string&, std::string_view) { return true; };
    SettingsSource settings(faulty);
    EXPECT_EQ(CMSettingsStore(settings).GetDword("WindowWidth", 800), 800u);
    EXPECT_EQ(CMSettingsStore(settings).GetDouble("MouseDrag", 0.3), 0.3);
    // The default is returned although nothing was stored.
    EXPECT_TRUE(Stored(t.Files(), kSettings, "WindowWidth").empty());

    // Nothing reachable at all: the default, unparsed.
    faulty.failCreate = [](const std::string&) { return true; };
    // With no key reachable, the default comes back as given, not round-tripped through the
    // ten-decimal text: compare 1.0 / 3.0 here with 0.3333333333 in the earlier test.
    EXPECT_EQ(CMSettingsStore(settings).GetDouble("MouseLockDrag", 1.0 / 3.0), 1.0 / 3.0);
}

TEST(SettingsStore, EveryKeyOpenedIsClosedButTheRoot) {
    TestRegistry t;
    // With no failure set, FaultyRegistry passes every call through and counts key opens and
    // closes.
    FaultyRegistry counting(t.Files());
    SettingsSource settings(counting);
    {
        CMSettingsStore store(settings);
        store.GetDword("WindowWidth", 800);   // missing: open fails, create and write
        store.GetDword("WindowWidth", 800);   // present: open, two queries
        store.GetDouble("MouseDrag", 0.3);
    }
    CMSettingsStore second(settings);  // replaces the root and closes the old one
    second.GetDword("EnableMipmaps", 1);
    // After two stores and four gets, exactly one key remains open, so each key a get opened or
    // created was closed again.
    EXPECT_EQ(counting.opened - counting.closed, 1) << "only the settings root stays open";
}

// A preferences file edited by hand: one line changed costs at most the value
// on that line. The others and the recent-file list stay as they were.
TEST(SettingsStore, AHandEditedLineCostsOnlyItsOwnValue) {
    const char* kSettingsHeader = "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]";
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"WindowWidth", "\"WindowWidth\"=dword:00000400"},   {"WindowHeight", "\"WindowHeight\"=dword:00000300"},
        {"EnableMipmaps", "\"EnableMipmaps\"=dword:00000000"}, {"MouseDrag", "\"MouseDrag\"=\"0.2000000000\""},
        {"MouseInertia", "\"MouseInertia\"=\"0.2500000000\""}, {"MouseLockDrag", "\"MouseLockDrag\"=\"0.4000000000\""},
        {"LogoSize", "\"LogoSize\"=\"50.0000000000\""},
    };
    // What the untouched lines hold: 0x400 is 1024 and 0x300 is 768.
    const std::map<std::string, double> stored = {{"WindowWidth", 1024}, {"WindowHeight", 768}, {"EnableMipmaps", 0},
        {"MouseDrag", 0.2}, {"MouseInertia", 0.25}, {"MouseLockDrag", 0.4}, {"LogoSize", 50}};
    // A second section after the settings; it must come through whatever the edited line does to
    // the parser.
    const std::string recent =
        "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Recent File List]\n"
        "\"File1\"=\"/home/u/a.orvp\"\n\"File2\"=\"/home/u/b.orvp\"\n";

    struct Case {
        const char* name;     // the value whose line is edited
        const char* edited;   // the line as the person left it
        double reads;         // what the program reads
        bool kept;            // the edited line stays in the file as written
        const char* written;  // the line the file holds for the value once it is written again
    };
    // A value without quotes or type, a missing closing quote, a bare "-" or an unquoted name is
    // not understood: the default is read and written while the person's line stays. Spaces around
    // "=", short hex digits and upper-case DWORD are understood and rewritten in normal form; a
    // hex(1) string continued onto the next line reads as 75.
    const Case cases[] = {
        {"MouseInertia", "\"MouseInertia\"=0.5", 0.15, true, "\"MouseInertia\"=\"0.1500000000\""},
        {"MouseInertia", "\"MouseInertia\" = \"0.5\"", 0.5, false, "\"MouseInertia\"=\"0.5\""},
        {"MouseDrag", "\"MouseDrag\"=\"0.5", 0.3, true, "\"MouseDrag\"=\"0.3000000000\""},
        {"MouseDrag", "\"MouseDrag\"=\"0,5\"", 0.5, true, "\"MouseDrag\"=\"0,5\""},
        {"WindowWidth", "\"WindowWidth\"=dword:320", 800, false, "\"WindowWidth\"=dword:00000320"},
        {"WindowWidth", "\"WindowWidth\"=DWORD:0000040a", 1034, false, "\"WindowWidth\"=dword:0000040a"},
        {"WindowWidth", "\"WindowWidth\"=1024", 800, true, "\"WindowWidth\"=dword:00000320"},
        {"WindowHeight", "\"WindowHeight\"=dword:", 800, true, "\"WindowHeight\"=dword:00000320"},
        {"EnableMipmaps", "\"EnableMipmaps\"=dword:yes", 1, true, "\"EnableMipmaps\"=dword:00000001"},
        {"EnableMipmaps", "\"EnableMipmaps\"=-", 1, true, "\"EnableMipmaps\"=dword:00000001"},
        {"LogoSize", "\"LogoSize\"=hex(1):37,00,35,00,\\\n  00,00", 75, false, "\"LogoSize\"=\"75\""},
        {"LogoSize", "; LogoSize removed for a test", 100, true, "\"LogoSize\"=\"100.0000000000\""},
        {"MouseLockDrag", "MouseLockDrag=0.4", 0.35, true, "\"MouseLockDrag\"=\"0.3500000000\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        TestRegistry t;
        std::string file = std::string(kSettingsHeader) + "\n";
        // Builds the hive with only the chosen value's line replaced, the others in their original
        // order.
        for (const auto& [name, line] : lines) file += (name == std::string(c.name) ? std::string(c.edited) : line) + "\n";
        // The blank line separates the settings section from the recent-file section.
        file += "\n" + recent;
        orv::test::WriteFile(t.Home().UserHive(), file);

        // Every preference, read as the frame and the view read them.
        for (const auto& [name, value] : stored) {
            // The three whole-number preferences are read with GetDword and the rest with
            // GetDouble, each with the default ReadAllPreferences uses.
            const bool whole = name.starts_with("Window") || name == "EnableMipmaps";
            const double defaults = name == "WindowWidth" || name == "WindowHeight" ? 800
                                    : name == "EnableMipmaps" ? 1 : name == "MouseDrag" ? 0.3
                                    : name == "MouseInertia" ? 0.15 : name == "MouseLockDrag" ? 0.35 : 100;
            const double read = whole ? CMSettingsStore(t.Settings()).GetDword(name, static_cast<uint32_t>(defaults))
                                      : CMSettingsStore(t.Settings()).GetDouble(name, defaults);
            // Every other value must read as stored: one bad line leaves its neighbours alone.
            EXPECT_DOUBLE_EQ(read, name == c.name ? c.reads : value) << name;
        }

        // Opening a file writes the recent list, and with it the whole file.
        Key recentKey;
        // The lower-case path is matched to the existing section regardless of letter case; the
        // check below still finds the capitalised header.
        ASSERT_EQ(t.Files().CreateKey(CurrentUserRoot(), "Software\\TessalyCAD\\orvalen\\Recent File List", &recentKey),
                  Status::Ok);
        const auto third = Text("/home/u/c.orvp");
        ASSERT_EQ(t.Files().SetValue(recentKey, "File3", kString, third.data(), static_cast<uint32_t>(third.size())),
                  Status::Ok);

        const std::string after = t.UserHiveText();
        // A file that parses only in part is not moved aside as corrupt.
        EXPECT_FALSE(std::filesystem::exists(t.Home().UserHive() + ".corrupt-1")) << "nothing is set aside";
        // kept says whether the person's text survives verbatim; lines the parser understood come
        // back in normal form instead.
        EXPECT_EQ(after.find(c.edited) != std::string::npos, c.kept) << after;
        // The value's line, as written back, must be a whole line of the new text.
        EXPECT_NE(after.find(std::string(c.written) + "\n"), std::string::npos) << after;
        for (const auto& [name, line] : lines) {
            if (name != std::string(c.name)) {
                EXPECT_NE(after.find(line + "\n"), std::string::npos) << line;
            }
        }
        // The new file is appended after the two existing entries in the same section.
        EXPECT_NE(after.find("[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Recent File List]\n"
                             "\"File1\"=\"/home/u/a.orvp\"\n\"File2\"=\"/home/u/b.orvp\"\n\"File3\"=\"/home/u/c.orvp\"\n"),
                  std::string::npos)
            << after;
    }
}

// An export file pasted whole (byte order mark, header line, CRLF) reads.
TEST(SettingsStore, APastedExportFileReads) {
    TestRegistry t;
    // The UTF-8 byte order mark and the export header line come before the section, and every line
    // ends in CRLF.
    orv::test::WriteFile(t.Home().UserHive(),
                         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\r\n"
                         "\"WindowWidth\"=dword:00000400\r\n\"MouseDrag\"=\"0.5\"\r\n");
    // Both values read as written in the file, not as the defaults.
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDword("WindowWidth", 800), 1024u);
    EXPECT_EQ(CMSettingsStore(t.Settings()).GetDouble("MouseDrag", 0.3), 0.5);
}
