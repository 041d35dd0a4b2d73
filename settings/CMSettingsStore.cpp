/*
 * Keeps the user's preferences as registry values below a root key held by the shared
 * SettingsSource. Each getter reads raw bytes through ReadValue and, when the value is missing or
 * unreadable, writes its default back through WriteDefault before returning it. Whole numbers are
 * four little-endian bytes, strings are UTF-16 little-endian with a closing null unit, and doubles
 * are strings of fixed text with ten decimals, parsed back with a decimal point whatever the
 * locale. Reads open the values' key below whatever root the last store's constructor set.
 */
#include "CMSettingsStore.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry/Utf16.h"

namespace orv::settings {

using orv::reg::Key;
using orv::reg::Status;

namespace {

// True only for the source's starting root: HKEY_CURRENT_USER itself, with no path below it.
bool IsCurrentUserRoot(const Key& key) {
    return key.root == orv::reg::Root::CurrentUser && key.path.empty();
}

}  // namespace

std::string SettingsKeyPath() { return std::string(kSettingsRootPath) + "\\" + std::string(kSettingsSubPath); }

bool WriteSetting(orv::reg::Registry& registry, std::string_view name, uint32_t type,
                  const std::vector<uint8_t>& bytes) {
    Key key;
    // Goes from HKEY_CURRENT_USER by the whole path, not through a source's root, so it reaches
    // the key a store reads once its root is Software\TessalyCAD.
    return registry.CreateKey(orv::reg::CurrentUserRoot(), SettingsKeyPath(), &key) == Status::Ok &&
           registry.SetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size())) == Status::Ok;
}

CMSettingsStore::CMSettingsStore(SettingsSource& source) : m_source(source), m_registry(source.m_registry) {
    Key opened;
    if (m_registry.CreateKey(orv::reg::CurrentUserRoot(), kSettingsRootPath, &opened) == Status::Ok) {
        Key& root = m_source.m_root;
        // A root that an earlier store opened is closed before being replaced; the bare
        // HKEY_CURRENT_USER root is left as it is.
        if (!IsCurrentUserRoot(root)) m_registry.CloseKey(root);
        root = opened;
    }
}

bool CMSettingsStore::ReadValue(std::string_view name, std::string* bytes) {
    Key key;
    if (m_registry.OpenKey(m_source.m_root, kSettingsSubPath, &key) != Status::Ok) return false;
    uint32_t size = 0;
    // The first query has no buffer and only learns the size; the second fills a buffer of that
    // size.
    bool ok = m_registry.QueryValue(key, name, nullptr, nullptr, &size) == Status::Ok;
    if (ok) {
        bytes->assign(size, '\0');
        ok = m_registry.QueryValue(key, name, nullptr, reinterpret_cast<uint8_t*>(bytes->data()),
                                   &size) == Status::Ok;
        // Trimmed to the size the second query reports; for a six-byte value the buffer is six
        // bytes and stays six.
        bytes->resize(size);
    }
    // Closed on every path once opened, whether or not the queries succeeded.
    m_registry.CloseKey(key);
    return ok;
}

bool CMSettingsStore::WriteDefault(std::string_view name, uint32_t type, const std::string& bytes) {
    Key key;
    // Created rather than only opened, so a default can be stored the first time the key is
    // missing.
    if (m_registry.CreateKey(m_source.m_root, kSettingsSubPath, &key) != Status::Ok) return false;
    m_registry.SetValue(key, name, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<uint32_t>(bytes.size()));
    m_registry.CloseKey(key);
    return true;
}

uint32_t CMSettingsStore::GetDword(std::string_view name, uint32_t defaultValue) {
    std::string bytes;
    // A value shorter than four bytes is no whole number: it is read as
    // missing, and the default takes its place.
    if (ReadValue(name, &bytes) && bytes.size() >= 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        // Little-endian: bytes 2C 01 00 00 give 300. The top byte is widened first so that
        // shifting it by 24 stays unsigned.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    // The same byte order as the read above, so the next read returns this default.
    const std::string stored{static_cast<char>(defaultValue), static_cast<char>(defaultValue >> 8),
                             static_cast<char>(defaultValue >> 16), static_cast<char>(defaultValue >> 24)};
    WriteDefault(name, orv::reg::kDword, stored);
    return defaultValue;
}

std::u16string CMSettingsStore::ReadOrStoreString(std::string_view name, const std::u16string& defaultValue,
                                                 bool* inStore) {
    std::string bytes;
    if (ReadValue(name, &bytes)) {
        *inStore = true;
        return orv::reg::StringValueText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::string stored;
    for (char16_t unit : defaultValue) {
        stored.push_back(static_cast<char>(unit & 0xFF));
        stored.push_back(static_cast<char>(unit >> 8));
    }
    // Two zero bytes make the null UTF-16 unit that ends the text.
    stored.append(2, '\0');
    *inStore = WriteDefault(name, orv::reg::kString, stored);
    return defaultValue;
}

std::u16string CMSettingsStore::GetString(std::string_view name, const std::u16string& defaultValue) {
    bool inStore = false;
    return ReadOrStoreString(name, defaultValue, &inStore);
}

double CMSettingsStore::GetDouble(std::string_view name, double defaultValue) {
    // The default goes through the string path as text: 1.5 is stored as "1.5000000000".
    const std::string formatted = FormatSettingsDouble(defaultValue);
    const std::u16string formattedWide(formatted.begin(), formatted.end());
    bool inStore = false;
    std::u16string text = ReadOrStoreString(name, formattedWide, &inStore);
    // Returns the exact default rather than its ten-decimal text read back, which could round
    // differently.
    if (!inStore) return defaultValue;
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text) {
        // A decimal comma is read as a point; anything outside ASCII ends the
        // number anyway.
        narrow.push_back(unit == u',' ? '.' : unit < 0x80 ? static_cast<char>(unit) : '\x7f');
    }
    return ParseSettingsDouble(narrow);
}

std::string FormatSettingsDouble(double value) {
    // to_chars never consults the locale, unlike printf.
    char buf[400];
    // Fixed notation with ten decimals; even the largest double (309 integer digits, a sign, a
    // point and ten decimals) fits in 400 chars.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 10);
    if (result.ec != std::errc()) return "0.0000000000";
    return std::string(buf, result.ptr);
}

double ParseSettingsDouble(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    // No digits at all (".", "-", "abc") gives 0.0 before strtod sees anything.
    if (count == 0) return 0.0;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            i = j;
            digits();
        }
    }
    // The prefix is known to be a plain decimal number; strtod in the C
    // locale reads it with correct rounding, overflow and underflow.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Exactly the checked prefix: "  -1.5e3x" becomes "-1.5e3", which reads as -1500.
    const std::string number(text.substr(start, i - start));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace orv::settings
