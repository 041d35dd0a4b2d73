// The hive files: every value keeps its type and exact bytes, keys behave as
// registry keys, writes from several processes never lose a value, and a file
// that does not parse is kept aside before anything replaces it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/registry/FileRegistry.h"
#include "platform/registry/HiveText.h"
#include "support/Processes.h"
#include "support/TempDir.h"

using namespace orv::reg;
using orv::test::ReadFile;
using orv::test::ScopedXdgHome;
using orv::test::WriteFile;

namespace {

// Builds a byte vector from int literals, each cut to its low 8 bits by the cast, so the test
// tables can spell little-endian data and UTF-16LE text byte by byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Reads a value in two calls: the first passes a null buffer to learn the size, the second fills a
// buffer of that size. A failing first call, such as NotFound, gives an empty vector, just as an
// empty value does, so callers that must tell them apart check the size, as the concurrency test
// does.
std::vector<uint8_t> Query(Registry& r, const Key& key, std::string_view name, uint32_t* type = nullptr) {
    uint32_t size = 0;
    if (r.QueryValue(key, name, type, nullptr, &size) != Status::Ok) return {};
    std::vector<uint8_t> data(size);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_EQ(r.QueryValue(key, name, type, data.data(), &size), Status::Ok);
    return data;
}

// One row of the round-trip table: a label for SCOPED_TRACE, the value's type and raw bytes, and
// the single line the hive text must contain.
struct ValueCase {
    const char* label;
    uint32_t type;
    std::vector<uint8_t> data;
    const char* line;  // how the file spells it; null: not checked
};

}  // namespace

// Each case is set alone as value "v" under Software\Test in a fresh hive, serialized, checked for
// its exact line and parsed back. For example, dword bytes 20 03 00 00 read little-endian as
// 0x320, which is written as eight hex digits, dword:00000320. Strings are UTF-16LE ending in a
// NUL pair, so 0xD6 0x00 becomes the UTF-8 bytes C3 96. Text with no final NUL, an odd length or a
// newline cannot be quoted and falls back to hex(1). A two-byte dword falls back to hex(4).
TEST(HiveText, EveryValueKeepsItsTypeAndBytes) {
    const std::vector<ValueCase> cases = {
        {"dword", kDword, Bytes({0x20, 0x03, 0, 0}), "\"v\"=dword:00000320"},
        {"text", kString, Bytes({'0', 0, '.', 0, '3', 0, 0, 0}), "\"v\"=\"0.3\""},
        {"one as text", kString, Bytes({0x31, 0, 0, 0}), "\"v\"=\"1\""},
        {"quotes and backslash", kString, Bytes({'"', 0, '\\', 0, 0, 0}), "\"v\"=\"\\\"\\\\\""},
        {"umlaut", kString, Bytes({0xD6, 0, 'f', 0, 0, 0}), "\"v\"=\"\xC3\x96" "f\""},
        {"text without NUL", kString, Bytes({'a', 0}), "\"v\"=hex(1):61,00"},
        {"odd text", kString, Bytes({'a', 0, 0}), "\"v\"=hex(1):61,00,00"},
        {"text with newline", kString, Bytes({'a', 0, '\n', 0, 0, 0}), "\"v\"=hex(1):61,00,0a,00,00,00"},
        {"empty text", kString, Bytes({0, 0}), "\"v\"=\"\""},
        {"short dword", kDword, Bytes({1, 2}), "\"v\"=hex(4):01,02"},
        {"binary", kBinary, Bytes({0xde, 0xad}), "\"v\"=hex:de,ad"},
        {"empty binary", kBinary, {}, "\"v\"=hex:"},
        {"odd type", 0x12345, Bytes({7}), "\"v\"=hex(12345):07"},
        {"long value wraps", kBinary, std::vector<uint8_t>(100, 0xab), nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        Hive hive;
        // CreateKey returns the new key, which the static SetValue fills directly without any
        // registry file.
        Hive::SetValue(hive.CreateKey("Software\\Test"), "v", c.type, c.data);
        const std::string text = SerializeHive(hive, "HKEY_CURRENT_USER");
        if (c.line) {
            // Appending the newline makes the match cover a whole line, not just a prefix of a
            // longer one.
            EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
        }
        Hive back;
        std::string error;
        // A failed parse stops the whole test, not just this case, and prints the error together
        // with the text that caused it.
        ASSERT_TRUE(ParseHive(text, "HKEY_CURRENT_USER", &back, &error)) << error << "\n" << text;
        // Hive equality covers every key, name, type and byte, so this proves the written text
        // reads back to exactly what was set.
        EXPECT_EQ(back, hive);
    }
}

// Hand-edited files: each text is read and written back. Lines that do not
// read stay as written, where they stood; everything readable is written in
// its canonical form; reading the written text again gives the same hive.
TEST(HiveText, LinesThatDoNotReadAreKeptWhereTheyStood) {
    // Each case is parsed, then written; the written text must equal the program's own first line
    // and a blank line, followed by this expectation. Each section ends with a blank line, hence
    // the trailing "\n\n".
    struct Case {
        const char* label;
        const char* text;
        const char* written;  // after the program's own first line and a blank line
    };
    // Readable lines come back in canonical form: lower-case type words, eight-digit dwords,
    // two-digit lower-case hex bytes and no blanks around '='. Unreadable lines, such as bad
    // digits, a broken header, a deletion or a dangling continuation, come back unchanged in their
    // place. Export headers, the BOM, CR characters and the program's own first line are dropped.
    const Case cases[] = {
        {"short dword", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:320\n",
         "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:00000320\n\n"},
        {"upper-case forms, blanks around '='", "[HKEY_CURRENT_USER\\A]\n\"v\" = DWORD:1\n\"w\"\t=HEX:0A\n",
         "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:00000001\n\"w\"=hex:0a\n\n"},
        {"unquoted number", "[HKEY_CURRENT_USER\\A]\n\"MouseInertia\"=0.5\n\"w\"=dword:00000002\n",
         "[HKEY_CURRENT_USER\\A]\n\"MouseInertia\"=0.5\n\"w\"=dword:00000002\n\n"},
        {"bad digit", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1234567g\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1234567g\n\n"},
        {"nine digits", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n\n"},
        {"odd hex", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,2\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,2\n\n"},
        {"bad type", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex(1:00\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex(1:00\n\n"},
        {"unterminated", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"abc\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"abc\n\n"},
        {"bad escape", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\\n\"\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\\n\"\n\n"},
        {"no '='", "[HKEY_CURRENT_USER\\A]\n\"v\"\n", "[HKEY_CURRENT_USER\\A]\n\"v\"\n\n"},
        {"deletion ignored", "[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", "[HKEY_CURRENT_USER\\A]\n\"v\"=-\n\n"},
        {"comment and indented garbage", "[HKEY_CURRENT_USER\\A]\n; mine\n  oops\n\"v\"=dword:1\n",
         "[HKEY_CURRENT_USER\\A]\n; mine\n  oops\n\"v\"=dword:00000001\n\n"},
        {"continuation", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n  02\n",
         "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,02\n\n"},
        {"continuation at the end", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\n\n"},
        {"continuation cut by a value", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\"w\"=dword:2\n",
         "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\n\"w\"=dword:00000002\n\n"},
        {"continuation cut by a blank line", "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\n02\n",
         "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n\n02\n\n"},
        {"value before any key", "\"v\"=dword:1\n[HKEY_CURRENT_USER\\A]\n", "\"v\"=dword:1\n\n[HKEY_CURRENT_USER\\A]\n\n"},
        {"header without ']' keeps its lines apart", "[HKEY_CURRENT_USER\\A]\n[HKEY_CURRENT_USER\\B\n\"v\"=dword:1\n",
         "[HKEY_CURRENT_USER\\A]\n\n[HKEY_CURRENT_USER\\B\n\"v\"=dword:1\n\n"},
        {"the other root", "[HKEY_CLASSES_ROOT\\A]\n\"v\"=dword:1\n", "[HKEY_CLASSES_ROOT\\A]\n\"v\"=dword:1\n\n"},
        {"not the root", "[HKEY_CURRENT_USERX]\n", "[HKEY_CURRENT_USERX]\n\n"},
        {"key deletion ignored", "[-HKEY_CURRENT_USER\\A]\n", "[-HKEY_CURRENT_USER\\A]\n\n"},
        {"empty component", "[HKEY_CURRENT_USER\\A\\\\B]\n", "[HKEY_CURRENT_USER\\A\\\\B]\n\n"},
        {"export header, BOM, CRLF, @",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n@=\"d\"\r\n",
         "[HKEY_CURRENT_USER\\A]\n@=\"d\"\n\n"},
        {"old export header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", "[HKEY_CURRENT_USER\\A]\n\n"},
        {"our own first line is not repeated", "; Orvalen registry hive\n\n[HKEY_CURRENT_USER\\A]\n",
         "[HKEY_CURRENT_USER\\A]\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Hive hive;
        std::string error;
        // Unreadable lines never make the parse fail; only text that is not valid text does, as
        // the next test shows.
        ASSERT_TRUE(ParseHive(c.text, "HKEY_CURRENT_USER", &hive, &error)) << error;
        const std::string written = SerializeHive(hive, "HKEY_CURRENT_USER");
        EXPECT_EQ(written, std::string("; Orvalen registry hive\n\n") + c.written);
        Hive again;
        // Parsing the written text again must give the same hive, so writing a file that has just
        // been read changes nothing in it.
        ASSERT_TRUE(ParseHive(written, "HKEY_CURRENT_USER", &again, &error)) << error;
        EXPECT_EQ(again, hive);
    }

    // A kept line holds no value: the name reads as missing, the rest reads.
    Hive hive;
    std::string error;
    // The bad dword in A and the header of B with no closing ']' are both kept as raw lines, while
    // the good value w still parses.
    ASSERT_TRUE(ParseHive("[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1234567g\n\"w\"=dword:2\n"
                          "[HKEY_CURRENT_USER\\B\n\"x\"=dword:3\n",
                          "HKEY_CURRENT_USER", &hive, &error));
    const HiveKey* a = hive.FindKey("A");
    ASSERT_NE(a, nullptr);
    // The kept line "v"=dword:1234567g gives no value named v.
    EXPECT_EQ(Hive::FindValue(*a, "v"), nullptr);
    // dword:2 is stored little-endian as 02 00 00 00.
    EXPECT_EQ(Hive::FindValue(*a, "w")->data, Bytes({2, 0, 0, 0}));
    // The x line comes after an unreadable header, so it is kept as a raw line too and creates no
    // key B.
    EXPECT_EQ(hive.FindKey("B"), nullptr) << "a key whose header does not read does not exist";
    // A value written under the name of a kept line goes after it.
    Hive::SetValue(*hive.FindKey("A"), "v", kDword, Bytes({5, 0, 0, 0}));
    // Setting v leaves the kept raw line where it was and appends the new value after w, so both
    // lines appear in order.
    EXPECT_NE(SerializeHive(hive, "HKEY_CURRENT_USER")
                  .find("\"v\"=dword:1234567g\n\"w\"=dword:00000002\n\"v\"=dword:00000005\n"),
              std::string::npos);
}

// Each of these inputs must fail, give a non-empty error and leave the hive without keys. The
// header before the bad byte is not added either, so a failed parse adds nothing at all.
TEST(HiveText, OnlyWhatIsNotTextFailsToParse) {
    // std::string keeps the embedded NUL bytes that a plain const char* would cut off; the UTF-16
    // text is built with an explicit length of 8 for the same reason.
    const std::pair<const char*, std::string> bad[] = {
        {"NUL byte", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"a" + std::string(1, '\0') + "b\"\n"},
        {"not UTF-8", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"\xff\xfe\"\n"},
        {"UTF-16 export", std::string("\xff\xfeW\0i\0n\0", 8)},
        {"escape character", "[HKEY_CURRENT_USER\\A]\n\x1b[0m\n"},
    };
    for (const auto& [label, text] : bad) {
        Hive hive;
        std::string error;
        EXPECT_FALSE(ParseHive(text, "HKEY_CURRENT_USER", &hive, &error)) << label;
        EXPECT_FALSE(error.empty()) << label;
        EXPECT_TRUE(hive.Keys().empty()) << label;
    }
}

// The first and third headers name the same key in different letter case, so they form one
// section. The second header names a new child, spelled in lower case.
TEST(HiveText, OneKeyInTwoSpellingsIsOneSection) {
    const std::string text =
        "[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n\"WindowWidth\"=dword:00000400\n"
        "[hkey_current_user\\software\\tessalycad\\orvalen\\Recent File List]\n\"File1\"=\"/a.orvp\"\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\TESSALYCAD\\ORVALEN\\SETTINGS]\n\"windowwidth\"=dword:00000500\n";
    Hive hive;
    std::string error;
    ASSERT_TRUE(ParseHive(text, "HKEY_CURRENT_USER", &hive, &error)) << error;
    const HiveKey* settings = hive.FindKey("software\\TessalyCad\\orvalen\\settings");
    ASSERT_NE(settings, nullptr);
    // "windowwidth" replaces the earlier value: the first spelling of the name stays, and the data
    // becomes the later 0x500.
    ASSERT_EQ(settings->values.size(), 1u) << "the later line replaces the value, whatever its spelling";
    EXPECT_EQ(settings->values[0].name, "WindowWidth");
    // 0x00000500 in little-endian order is 00 05 00 00.
    EXPECT_EQ(settings->values[0].data, Bytes({0, 5, 0, 0}));
    // Only the new last component keeps its own spelling; the parents take the spelling of the
    // keys that already exist.
    EXPECT_EQ(hive.FindKey("Software\\TessalyCAD\\Orvalen\\Recent File List")->path,
              "Software\\TessalyCAD\\Orvalen\\Recent File List")
        << "a new key takes the spelling of the parents that exist";
    const std::string written = SerializeHive(hive, "HKEY_CURRENT_USER");
    // Neither the lower-case nor the upper-case spelling survives in the written file.
    EXPECT_EQ(written.find("orvalen"), std::string::npos) << written;
    EXPECT_EQ(written.find("SETTINGS"), std::string::npos) << written;

    // The same through the registry: the recent list under another spelling.
    ScopedXdgHome home;
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key key;
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "Software\\TessalyCAD\\Orvalen\\Settings", &key), Status::Ok);
    // Creating the key through the registry also reuses the existing spelling, both in the
    // returned path and in the header written to the user hive file.
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "Software\\TessalyCAD\\orvalen\\Recent File List", &key), Status::Ok);
    EXPECT_EQ(key.path, "Software\\TessalyCAD\\Orvalen\\Recent File List");
    EXPECT_NE(ReadFile(home.UserHive()).find("[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Recent File List]"),
              std::string::npos);
}

TEST(FileRegistry, KeysAndValuesBehaveAsRegistryKeys) {
    ScopedXdgHome home;
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key missing;
    // OpenKey on a missing key returns NotFound and creates nothing.
    EXPECT_EQ(r.OpenKey(CurrentUserRoot(), "Software\\TessalyCAD", &missing), Status::NotFound);

    Key key;
    // Every missing parent is created along with the key itself.
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "Software\\TessalyCAD\\Orvalen\\Settings", &key), Status::Ok);
    Key parent;
    EXPECT_EQ(r.OpenKey(CurrentUserRoot(), "software\\tessalycad", &parent), Status::Ok)
        << "parents are created, names compare without letter case";
    EXPECT_EQ(parent.path, "Software\\TessalyCAD");

    // The text "1" in UTF-16LE with its NUL pair takes 4 bytes.
    const auto one = Bytes({0x31, 0, 0, 0});
    ASSERT_EQ(r.SetValue(key, "EnableMipmaps", kString, one.data(), 4), Status::Ok);
    uint32_t type = 0, size = 0;
    // A null buffer only asks for the type and size; the name matches without regard to letter
    // case.
    EXPECT_EQ(r.QueryValue(key, "enablemipmaps", &type, nullptr, &size), Status::Ok);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, kString);
    uint8_t small[2];
    size = 2;
    // A 2-byte buffer is too small, so the call returns MoreData and writes the needed size, 4,
    // into size.
    EXPECT_EQ(r.QueryValue(key, "EnableMipmaps", nullptr, small, &size), Status::MoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(Query(r, key, "EnableMipmaps"), one);
    EXPECT_EQ(r.QueryValue(key, "Missing", nullptr, nullptr, &size), Status::NotFound);

    // Another process (a second registry object on the same files) sees it.
    FileRegistry other(home.UserHive(), home.ClassesHive());
    // A second registry object finds the value in the file, so SetValue has already written it by
    // the time it returns.
    EXPECT_EQ(Query(other, key, "EnableMipmaps"), one);

    // The classes root is a file of its own.
    Key cls;
    // Keys under the classes root go to their own hive file.
    ASSERT_EQ(r.CreateKey(ClassesRoot(), ".orvp", &cls), Status::Ok);
    // The empty name is the key's default value, which the file spells as @.
    ASSERT_EQ(r.SetValue(cls, "", kString, one.data(), 4), Status::Ok);
    EXPECT_NE(ReadFile(home.ClassesHive()).find("[HKEY_CLASSES_ROOT\\.orvp]\n@=\"1\""), std::string::npos);
    EXPECT_EQ(ReadFile(home.UserHive()).find(".orvp"), std::string::npos);
}

// A leading backslash, an empty component between two backslashes, a tab and a newline each make
// the path invalid.
TEST(FileRegistry, RefusesMalformedPathsAndNames) {
    ScopedXdgHome home;
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key key;
    for (const char* path : {"\\Leading", "A\\\\B", "Tab\there", "New\nline"}) {
        EXPECT_EQ(r.CreateKey(CurrentUserRoot(), path, &key), Status::InvalidParameter) << path;
    }
    // A single trailing backslash is accepted and dropped from the returned path.
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "A\\", &key), Status::Ok);
    EXPECT_EQ(key.path, "A");
    const uint8_t b = 1;
    // Value names are checked as well: a newline in the name is refused.
    EXPECT_EQ(r.SetValue(key, "bad\nname", kBinary, &b, 1), Status::InvalidParameter);
}

// A Key holds a path, not a live object, so after another writer removes the key from the file,
// writing a value neither recreates the key nor succeeds, and reading finds nothing.
TEST(FileRegistry, ValueOfADeletedKeyIsNotFound) {
    ScopedXdgHome home;
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key key;
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "A\\B", &key), Status::Ok);
    // WriteFile replaces the whole file, which removes A\B.
    WriteFile(home.UserHive(), "[HKEY_CURRENT_USER\\A]\n");  // someone removed A\B
    const uint8_t b = 1;
    EXPECT_EQ(r.SetValue(key, "v", kBinary, &b, 1), Status::NotFound);
    uint32_t size = 0;
    EXPECT_EQ(r.QueryValue(key, "v", nullptr, nullptr, &size), Status::NotFound);
}

TEST(FileRegistry, AFileThatIsNotTextIsKeptAsideBeforeItIsReplaced) {
    ScopedXdgHome home;
    // The NUL and 0xff bytes make this text that cannot parse, not merely a line that does not
    // read.
    const std::string garbage = "[HKEY_CURRENT_USER\\A]\n\"v\"=" + std::string("\0\x01\xff\n", 4);
    WriteFile(home.UserHive(), garbage);
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key key;
    EXPECT_EQ(r.OpenKey(CurrentUserRoot(), "A", &key), Status::NotFound) << "reads see an empty hive";
    EXPECT_EQ(ReadFile(home.UserHive()), garbage) << "reading never moves or changes the file";

    // The first write moves the broken file aside as ".corrupt-1" and then writes a new hive that
    // holds only B.
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "B", &key), Status::Ok);
    EXPECT_EQ(ReadFile(home.UserHive() + ".corrupt-1"), garbage);
    EXPECT_NE(ReadFile(home.UserHive()).find("[HKEY_CURRENT_USER\\B]"), std::string::npos);

    // A second broken file does not overwrite the first one kept.
    const std::string utf16("\xff\xfe[\0H\0", 6);
    WriteFile(home.UserHive(), utf16);
    // The next write keeps the second broken file under the next free number, so the first one
    // kept is not overwritten.
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "C", &key), Status::Ok);
    EXPECT_EQ(ReadFile(home.UserHive() + ".corrupt-1"), garbage);
    EXPECT_EQ(ReadFile(home.UserHive() + ".corrupt-2"), utf16);

    // Text with lines that do not read is no corrupt file: nothing is moved.
    WriteFile(home.UserHive(), "broken again\n[HKEY_CURRENT_USER\\D]\n");
    ASSERT_EQ(r.CreateKey(CurrentUserRoot(), "E", &key), Status::Ok);
    EXPECT_FALSE(std::filesystem::exists(home.UserHive() + ".corrupt-3"));
    EXPECT_EQ(r.OpenKey(CurrentUserRoot(), "D", &key), Status::Ok);
    EXPECT_NE(ReadFile(home.UserHive()).find("broken again\n"), std::string::npos);
}

// Four workers each create the same key and set forty values of their own; all 160 values must be
// there afterwards, none lost to another worker's write.
TEST(FileRegistry, ConcurrentWritersLoseNoValue) {
    ScopedXdgHome home;
    // Lines a person left that do not read are carried through every write.
    const std::string handEdited = "[HKEY_CURRENT_USER\\Shared\\Key]\n; note\n\"Inertia\"=0.5\n";
    WriteFile(home.UserHive(), handEdited);
    // The lambda's return value is that worker's failure count; ChildrenFailing's result must be
    // 0.
    constexpr int kProcesses = 4, kValues = 40;
    const int failing = orv::test::ChildrenFailing(kProcesses, [&](int p) {
        FileRegistry r(home.UserHive(), home.ClassesHive());
        Key key;
        int failures = 0;
        for (int i = 0; i < kValues; ++i) {
            // The key is created again on each pass, and creating a key that already exists must
            // still return Ok.
            failures += r.CreateKey(CurrentUserRoot(), "Shared\\Key", &key) != Status::Ok;
            // Each value is unique while i stays below 1000; for example p=2 and i=7 give 2007.
            const uint32_t v = static_cast<uint32_t>(p * 1000 + i);
            const std::string name = "p" + std::to_string(p) + "v" + std::to_string(i);
            failures += r.SetValue(key, name, kDword, reinterpret_cast<const uint8_t*>(&v), 4) != Status::Ok;
        }
        return failures;
    });
    EXPECT_EQ(failing, 0);
    FileRegistry r(home.UserHive(), home.ClassesHive());
    Key key;
    ASSERT_EQ(r.OpenKey(CurrentUserRoot(), "Shared\\Key", &key), Status::Ok);
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            const auto data = Query(r, key, "p" + std::to_string(p) + "v" + std::to_string(i));
            // Checking the size separates a missing value, which Query returns as empty, from a
            // wrong one.
            ASSERT_EQ(data.size(), 4u);
            uint32_t v;
            std::memcpy(&v, data.data(), 4);
            EXPECT_EQ(v, static_cast<uint32_t>(p * 1000 + i));
        }
    }
    const std::string text = ReadFile(home.UserHive());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Shared\\Key]\n; note\n\"Inertia\"=0.5\n"), std::string::npos) << text;
    // The note must appear exactly once: the first and last match of "; note" are at the same
    // place.
    EXPECT_EQ(text.find("; note"), text.rfind("; note")) << "kept once";
    // No file with ".tmp-" in its name may remain in the configuration folder after the writers
    // finish.
    for (const auto& entry : std::filesystem::directory_iterator(home.ConfigHome() + "/TessalyCAD")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file left";
    }
}

TEST(FileRegistry, FoldersFollowTheXdgVariables) {
    ScopedXdgHome home;
    // The folder follows the XDG_CONFIG_HOME that ScopedXdgHome sets.
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", ".config"), home.ConfigHome());
    // A relative XDG_CONFIG_HOME is ignored, so the folder falls back to $HOME/.config, where HOME
    // is set on the next line.
    setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored, as the base directory rules say
    setenv("HOME", home.Dir().Path().c_str(), 1);
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", ".config"), home.Dir().Path().string() + "/.config");
}
