// The user's preferences: named values under
// HKEY_CURRENT_USER\Software\TessalyCAD\Orvalen\Settings. Every read is a
// get-or-create: a value that is missing or unreadable yields its default,
// which is written back under its name. Nothing else is ever written.
// Whole numbers are stored as four-byte dwords, floating-point values as
// "%.10lf" text; both are formatted and parsed with a decimal point whatever
// the process's locale says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace orv::settings {

// Where the preferences live below HKEY_CURRENT_USER: the store's root and,
// below it, the key that holds the values.
constexpr std::string_view kSettingsRootPath = "Software\\TessalyCAD";
constexpr std::string_view kSettingsSubPath = "Orvalen\\Settings";
// The whole path of the values' key.
std::string SettingsKeyPath();

// Writes one value where the store reads it, as the store keeps it: for a
// choice the user makes in the program that it keeps (a menu's check mark),
// and for tests and benchmarks that set a preference before the program
// reads it.
bool WriteSetting(orv::reg::Registry& registry, std::string_view name, uint32_t type,
                  const std::vector<uint8_t>& bytes);

// Where the preferences are read and written: a registry, and the settings
// root the last store opened in it. One per program: its main builds it on
// the program's registry and hands it to whatever reads a preference.
class SettingsSource {
public:
    explicit SettingsSource(orv::reg::Registry& registry) : m_registry(registry) {}
    SettingsSource(const SettingsSource&) = delete;
    SettingsSource& operator=(const SettingsSource&) = delete;

    orv::reg::Registry& Registry() const { return m_registry; }

private:
    friend class CMSettingsStore;
    orv::reg::Registry& m_registry;
    orv::reg::Key m_root = orv::reg::CurrentUserRoot();  // HKEY_CURRENT_USER until a store opens its own
};

class CMSettingsStore {
public:
    // Opens or creates HKEY_CURRENT_USER\Software\TessalyCAD in the source's
    // registry and makes it the source's settings root; when that fails the
    // previous root stays (at first HKEY_CURRENT_USER itself).
    explicit CMSettingsStore(SettingsSource& source);

    uint32_t GetDword(std::string_view name, uint32_t defaultValue);
    double GetDouble(std::string_view name, double defaultValue);
    std::u16string GetString(std::string_view name, const std::u16string& defaultValue);

    // The root of the settings as the last store on this source opened it.
    const orv::reg::Key& SettingsRoot() const { return m_source.m_root; }
    // Puts the root back to HKEY_CURRENT_USER, as before any store opened it.
    void ResetSettingsRoot() { m_source.m_root = orv::reg::CurrentUserRoot(); }

private:
    bool ReadValue(std::string_view name, std::string* bytes);
    bool WriteDefault(std::string_view name, uint32_t type, const std::string& bytes);
    // The stored text, or the default after writing it back; *inStore is
    // false when neither reading nor writing reached the store (the default
    // then stands only for this call).
    std::u16string ReadOrStoreString(std::string_view name, const std::u16string& defaultValue, bool* inStore);

    SettingsSource& m_source;
    orv::reg::Registry& m_registry;
};

// "%.10lf" of value, always with a decimal point.
std::string FormatSettingsDouble(double value);
// The leading decimal number of text (optional sign, digits, fraction,
// exponent) after white space, with a point as decimal separator; 0.0 when
// there is none.
double ParseSettingsDouble(std::string_view text);

}  // namespace orv::settings
