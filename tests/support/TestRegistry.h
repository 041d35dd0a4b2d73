// Gives a test its own hive files in a temporary folder, and the settings
// source on them that a program's main would hand down.
#pragma once

#include "TempDir.h"
#include "platform/registry/FileRegistry.h"
#include "settings/CMSettingsStore.h"

namespace orv::test {

class TestRegistry {
public:
    TestRegistry() : m_files(m_home.UserHive(), m_home.ClassesHive()), m_settings(m_files) {}

    reg::FileRegistry& Files() { return m_files; }
    settings::SettingsSource& Settings() { return m_settings; }
    const ScopedXdgHome& Home() const { return m_home; }
    std::string UserHiveText() const { return ReadFile(m_home.UserHive()); }

    // Writes a value straight into the settings key.
    void SetSetting(std::string_view name, uint32_t type, std::vector<uint8_t> bytes) {
        settings::WriteSetting(m_files, name, type, bytes);
    }
    void SetDwordSetting(std::string_view name, uint32_t v) {
        SetSetting(name, reg::kDword,
                   {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }

private:
    ScopedXdgHome m_home;
    reg::FileRegistry m_files;
    settings::SettingsSource m_settings;
};

}  // namespace orv::test
