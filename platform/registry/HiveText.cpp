/*
 * Turns a Hive into the text of registry export files and back. SerializeHive writes this
 * program's header, the kept lines that stood before the first section, then each section with its
 * values as quoted strings, dword: numbers or hex: byte lists wrapped with backslashes. ParseHive
 * works line by line: a '[' line opens either a section of this root or a kept section, a value
 * line that reads is stored, and every other line that is not blank is kept as written where it
 * stood, so that writing the hive again reproduces it. Text values go through the UTF-16
 * conversions of Utf16.h.
 */
#include "HiveText.h"

#include <algorithm>
#include <cstdio>

#include "Registry.h"
#include "Utf16.h"

namespace orv::reg {
namespace {

// A hex line is broken once it reaches this many characters, always right after the comma that
// follows a byte.
constexpr size_t kWrapColumn = 76;
constexpr std::string_view kOwnHeader = "; Orvalen registry hive";

// Only the quote and the backslash are escaped, and ParseQuoted accepts exactly these two escapes,
// so every name and text reads back as it was.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The value's text when it can be written as a quoted string without losing
// a byte, or nothing.
bool StringForm(const HiveValue& value, std::string* text) {
    // Needs an even length of at least one unit, a final zero unit, no control units and only
    // properly paired surrogates; any other value of this type is written in the hex form instead.
    if (value.type != kString) return false;
    const auto& d = value.data;
    if (d.size() < 2 || d.size() % 2 != 0) return false;
    const std::u16string units = BytesToUtf16(d.data(), d.size());
    if (units.back() != u'\0') return false;
    const std::u16string_view body(units.data(), units.size() - 1);
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t u = body[i];
        if (u < 0x20 || u == 0x7F) return false;
        // A high surrogate must be followed by a low one, and a lone surrogate of either kind has
        // no UTF-8 form to write.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= body.size() || body[i + 1] < 0xDC00 || body[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    *text = Utf16ToUtf8(body);
    return true;
}

// Uses the first form that reads back to the same type and bytes: a quoted string, then a dword
// for exactly four bytes, then hex.
void AppendValue(std::string& out, const HiveValue& value) {
    std::string line = value.name.empty() ? "@=" : Quote(value.name) + "=";
    std::string text;
    if (StringForm(value, &text)) {
        out += line + Quote(text) + "\n";
        return;
    }
    if (value.type == kDword && value.data.size() == 4) {
        char buf[16];
        // The bytes are read as little-endian: data 78 56 34 12 is written as dword:12345678,
        // which ParseData turns back into the same four bytes.
        const uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", v);
        out += line + buf + "\n";
        return;
    }
    if (value.type == kBinary) {
        line += "hex:";
    } else {
        // Other types write their number in hex, so type 7 becomes hex(7):.
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
        line += buf;
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", value.data[i]);
        line += buf;
        if (i + 1 < value.data.size()) {
            line += ',';
            // Breaking only after a comma means each continuation line, after its indent, begins
            // with a hex digit, as the parser requires.
            if (line.size() >= kWrapColumn) {
                out += line + "\\\n";
                line = "  ";
            }
        }
    }
    out += line + "\n";
}

// ---- parsing ----

struct Cursor {
    std::string_view text;
    size_t pos = 0;
    bool AtEnd() const { return pos >= text.size(); }
    char Peek() const { return text[pos]; }
    // Advances only on an exact, case-sensitive match.
    bool Consume(std::string_view word) {
        if (text.substr(pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }
};

// Reads a quoted string at the cursor and undoes Quote's escapes. Any other escape after a
// backslash, or a missing closing quote, fails.
bool ParseQuoted(Cursor& c, std::string* out) {
    if (c.AtEnd() || c.Peek() != '"') return false;
    ++c.pos;
    out->clear();
    while (!c.AtEnd()) {
        char ch = c.text[c.pos++];
        if (ch == '"') return true;
        if (ch == '\\') {
            if (c.AtEnd()) return false;
            ch = c.text[c.pos++];
            if (ch != '\\' && ch != '"') return false;
        }
        out->push_back(ch);
    }
    return false;
}

// Returns -1 for anything that is not a hex digit; callers test for a negative result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each byte is exactly two hex digits, with blanks allowed around bytes and commas and a trailing
// comma allowed. " 01, ab ," gives 01 AB; "1,2" fails; an empty or blank string gives no bytes.
bool ParseHexBytes(std::string_view s, std::vector<uint8_t>* out) {
    out->clear();
    size_t i = 0;
    auto skipSpace = [&] { while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i; };
    skipSpace();
    if (i == s.size()) return true;
    for (;;) {
        skipSpace();
        if (i + 2 > s.size()) return false;
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
        skipSpace();
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
        skipSpace();
        if (i == s.size()) return true;  // a trailing comma
    }
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && NamesEqual(s.substr(0, prefix.size()), prefix);
}

// Tells the forms apart by how they begin: a quote, "dword:", "hex:" or "hex(n):", with the
// prefixes matched regardless of letter case.
bool ParseData(std::string_view s, uint32_t* type, std::vector<uint8_t>* data) {
    Cursor c{s};
    if (!c.AtEnd() && c.Peek() == '"') {
        std::string text;
        // A string must end at its closing quote and must convert to UTF-16 exactly.
        if (!ParseQuoted(c, &text) || !c.AtEnd() || !Utf8ToUtf16Exact(text)) return false;
        *type = kString;
        *data = Utf8ToUtf16Bytes(text, true);
        return true;
    }
    if (StartsWithNoCase(s, "dword:")) {
        const std::string_view digits = s.substr(6);
        // One to eight hex digits, so the number always fits in 32 bits; dword:1 is 1.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t v = 0;
        for (char ch : digits) {
            const int d = HexDigit(ch);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        *type = kDword;
        *data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        *type = kBinary;
        c.pos = 4;
    } else if (StartsWithNoCase(s, "hex(")) {
        c.pos = 4;
        uint32_t t = 0;
        size_t digits = 0;
        // The type number takes one to eight hex digits; hex(2): gives type 2 with the bytes after
        // the colon.
        while (!c.AtEnd() && HexDigit(c.Peek()) >= 0) {
            if (++digits > 8) return false;
            t = t * 16 + static_cast<uint32_t>(HexDigit(c.text[c.pos++]));
        }
        if (digits == 0 || !c.Consume("):")) return false;
        *type = t;
    } else {
        return false;  // among others "-", a deletion, which is ignored
    }
    return ParseHexBytes(s.substr(c.pos), data);
}

// Trailing carriage returns are trimmed along with blanks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

void SkipBlanks(Cursor& c) {
    while (!c.AtEnd() && (c.Peek() == ' ' || c.Peek() == '\t')) ++c.pos;
}

// The name of a value line and where its data begins, or false when the line
// does not begin as a value line.
bool ParseValueName(std::string_view line, std::string* name, size_t* dataStart) {
    // "@" names the default value, and blanks may stand around the '='. For example "Size" =
    // dword:10 gives the name Size, with the data beginning at dword.
    Cursor c{line};
    if (c.Consume("@")) {
        name->clear();
    } else if (!ParseQuoted(c, name)) {
        return false;
    }
    SkipBlanks(c);
    if (!c.Consume("=")) return false;
    SkipBlanks(c);
    *dataStart = c.pos;
    return true;
}

// Text is what a person can edit: valid UTF-8 without control characters
// other than tab and line ends. Anything else is not a hive file at all.
bool IsText(std::string_view text, std::string* why) {
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            *why = "control character in the file";
            return false;
        }
    }
    if (!Utf8ToUtf16Exact(text)) {
        *why = "the file is not UTF-8 text";
        return false;
    }
    return true;
}

// Lines the reader drops because they say nothing about the hive: the headers
// of registry export files and the comment this program writes first.
bool IsFileHeader(std::string_view line) {
    return line == "Windows Registry Editor Version 5.00" || line == "REGEDIT4" || line == kOwnHeader;
}

}  // namespace

// A blank line follows the header, the kept opening lines and each section, so the text always
// ends with one. A kept section writes its header as it was read; any other header is rebuilt from
// rootName and the stored path.
std::string SerializeHive(const Hive& hive, std::string_view rootName) {
    std::string out = std::string(kOwnHeader) + "\n\n";
    for (const std::string& lines : hive.LinesBeforeKeys()) out += lines + "\n";
    if (!hive.LinesBeforeKeys().empty()) out += '\n';
    for (const HiveKey& key : hive.Keys()) {
        if (key.IsKeptSection()) {
            out += key.keptHeader;
        } else {
            out += '[';
            out += rootName;
            if (!key.path.empty()) out += '\\' + key.path;
            out += ']';
        }
        out += '\n';
        for (const HiveValue& value : key.values) {
            if (value.IsKeptLines()) {
                out += value.keptLines + "\n";
            } else {
                AppendValue(out, value);
            }
        }
        out += '\n';
    }
    return out;
}

bool ParseHive(std::string_view text, std::string_view rootName, Hive* hive, std::string* error) {
    *hive = Hive{};
    // A UTF-8 byte order mark is skipped before the text check.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Only text that is not text at all fails as a whole; within valid text each line is either
    // read or kept, so from here parsing always succeeds.
    if (!IsText(text, error)) return false;

    size_t pos = 0;
    // The next line without its line end (LF or CRLF); false at the end.
    auto nextLine = [&](std::string_view* line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        *line = text.substr(pos, end - pos);
        while (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        pos = end + 1;
        return true;
    };

    // current points into the hive's key vector, which CreateKey and KeepSection may move, so it
    // is reset from their result each time and never held across another push.
    HiveKey* current = nullptr;  // null before the first section
    auto keep = [&](std::string lines) {
        if (current) {
            Hive::KeepLines(*current, std::move(lines));
        } else {
            hive->KeepLines(std::move(lines));
        }
    };

    std::string_view raw;
    while (nextLine(&raw)) {
        const std::string_view line = Trim(raw);
        // Blank lines are dropped rather than kept, since the writer adds its own. File headers
        // are dropped only before the first section.
        if (line.empty() || (!current && IsFileHeader(line))) continue;
        // A comment is kept with its original indentation.
        if (line.front() == ';') {
            keep(std::string(raw));
            continue;
        }
        if (line.front() == '[') {
            std::string path;
            // With root HKEY_CURRENT_USER, "[hkey_current_user\Software\Orv]" opens the key
            // "Software\Orv", because the root matches regardless of case. "[HKEY_CURRENT_USERX]",
            // a header of another root, or one without a closing ']' becomes a kept section
            // instead.
            std::string_view name = line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "";
            const bool inRoot = StartsWithNoCase(name, rootName) &&
                                (name.size() == rootName.size() || name[rootName.size()] == '\\');
            if (inRoot) name.remove_prefix(std::min(name.size(), rootName.size() + 1));
            // A header of this root with a component that is not valid, such as an empty one
            // between two backslashes, is kept as written rather than created.
            if (inRoot && JoinKeyPath("", name, &path)) {
                current = &hive->CreateKey(path);
            } else {
                current = &hive->KeepSection(std::string(raw));
            }
            continue;
        }

        std::string name;
        size_t dataStart = 0;
        // named is false for lines that do not begin as "name"= or @=, and those lines are kept.
        const bool named = ParseValueName(line, &name, &dataStart);
        std::string lines(raw);
        std::string data(named ? line.substr(dataStart) : std::string_view{});
        // Hex data goes on over the next lines after a trailing backslash, each
        // beginning with a hex digit. Where the next line is anything else the
        // value is unreadable and ends with an empty line (a blank next line
        // is taken as that line), so that the kept text reads the same way
        // again wherever it is written back.
        bool complete = true;
        while (named && StartsWithNoCase(data, "hex") && data.back() == '\\') {
            data.pop_back();
            const size_t lineStart = pos;
            std::string_view more;
            const bool hasMore = nextLine(&more);
            if (!hasMore || Trim(more).empty() || HexDigit(Trim(more).front()) < 0) {
                // Moving pos back lets the loop read that line again on its own, such as a
                // following value or section header, while a blank line is used up as the value's
                // closing empty line.
                if (hasMore && !Trim(more).empty()) pos = lineStart;
                lines += '\n';
                complete = false;
                break;
            }
            lines += '\n';
            lines += more;
            data += Trim(more);
        }
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        // Values outside any section, within a kept section, left incomplete, or whose data does
        // not read (a "-" deletion among them) are kept together with all their lines.
        if (current && !current->IsKeptSection() && named && complete && ParseData(data, &type, &bytes)) {
            Hive::SetValue(*current, name, type, std::move(bytes));
        } else {
            keep(std::move(lines));
        }
    }
    return true;
}

}  // namespace orv::reg
