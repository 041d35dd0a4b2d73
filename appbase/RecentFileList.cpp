/*
 * Keeps the recent paths in memory and moves them to and from the registry. Load reads
 * File1..FileN in order and Save writes them back the same way. Add and Remove change only the
 * memory, so their changes persist only once Save runs.
 */
#include "RecentFileList.h"

#include <algorithm>

#include "platform/registry/Utf16.h"

namespace orv::appbase {

RecentFileList::RecentFileList(orv::reg::Registry& registry, std::string keyPath, size_t size)
    : m_registry(registry), m_keyPath(std::move(keyPath)), m_size(size) {}

void RecentFileList::Load() {
    m_entries.clear();
    orv::reg::Registry& r = m_registry;
    orv::reg::Key key;
    if (r.OpenKey(orv::reg::CurrentUserRoot(), m_keyPath, &key) != orv::reg::Status::Ok) return;
    for (size_t i = 1; i <= m_size; ++i) {
        const std::string name = "File" + std::to_string(i);
        uint32_t size = 0;
        // This first query only asks for the value's size in bytes. A missing or unreadable value
        // is skipped, and later entries close the gap.
        if (r.QueryValue(key, name, nullptr, nullptr, &size) != orv::reg::Status::Ok) continue;
        std::vector<uint8_t> data(size);
        if (r.QueryValue(key, name, nullptr, data.data(), &size) != orv::reg::Status::Ok) continue;
        const std::string path = orv::reg::Utf16ToUtf8(orv::reg::StringValueText(data.data(), size));
        // Empty and duplicate paths are dropped, so File3 becomes the first entry when File1 and
        // File2 are absent.
        if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(path);
    }
    r.CloseKey(key);
}

void RecentFileList::Save() const {
    orv::reg::Registry& r = m_registry;
    orv::reg::Key key;
    if (r.CreateKey(orv::reg::CurrentUserRoot(), m_keyPath, &key) != orv::reg::Status::Ok) return;
    for (size_t i = 0; i < m_size; ++i) {
        const std::string name = "File" + std::to_string(i + 1);
        if (i >= m_entries.size()) {
            r.DeleteValue(key, name);
            continue;
        }
        const auto bytes = orv::reg::Utf8ToUtf16Bytes(m_entries[i], true);
        r.SetValue(key, name, orv::reg::kString, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    r.CloseKey(key);
}

void RecentFileList::Add(const std::string& path) {
    // An existing path moves to the front instead of appearing twice. Past m_size the oldest falls
    // off: with size 4 and four entries, a new path drops the fourth.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_size) m_entries.resize(m_size);
}

void RecentFileList::Remove(size_t index) {
    // An index past the end is ignored.
    if (index < m_entries.size()) m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
}

}  // namespace orv::appbase
