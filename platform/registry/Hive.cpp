/*
 * Keeps a hive's keys and values in plain vectors searched in order, matching names
 * case-insensitively for ASCII letters only. Kept sections and kept lines sit in the same vectors
 * so that they stay in file order, but every lookup skips them. References that CreateKey,
 * KeepSection and FindKey return point into m_keys, and a later push_back that reallocates the
 * vector invalidates them.
 */
#include "Hive.h"

#include <algorithm>
#include <utility>

namespace orv::reg {

// Bytes outside A–Z must match exactly, so "Key" and "KEY" are equal, while letters beyond ASCII
// in UTF-8 differ by case.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// For example, parent "Software" and sub-key "Orv\Settings\" give "Software\Orv\Settings". A
// sub-key that is empty, or made only of backslashes, returns the parent unchanged.
bool JoinKeyPath(std::string_view parent, std::string_view subKey, std::string* result) {
    while (!subKey.empty() && subKey.back() == '\\') subKey.remove_suffix(1);
    if (!subKey.empty()) {
        if (subKey.front() == '\\') return false;
        for (size_t start = 0;;) {
            size_t end = subKey.find('\\', start);
            if (end == std::string_view::npos) end = subKey.size();
            const std::string_view part = subKey.substr(start, end - start);
            if (part.empty() || part.size() > 255) return false;
            for (unsigned char c : part) {
                if (c < 0x20 || c == 0x7F) return false;
            }
            if (end == subKey.size()) break;
            start = end + 1;
        }
    }
    // The parent is taken as already valid and is not checked again.
    std::string joined(parent);
    if (!joined.empty() && !subKey.empty()) joined += '\\';
    joined += subKey;
    *result = std::move(joined);
    return true;
}

const HiveKey* Hive::FindKey(std::string_view path) const {
    for (const HiveKey& key : m_keys) {
        if (!key.IsKeptSection() && NamesEqual(key.path, path)) return &key;
    }
    return nullptr;
}

HiveKey* Hive::FindKey(std::string_view path) {
    return const_cast<HiveKey*>(std::as_const(*this).FindKey(path));
}

HiveKey& Hive::CreateKey(std::string_view path) {
    if (HiveKey* existing = FindKey(path)) return *existing;
    // Parents first, so that the file lists a key after the keys above it. The
    // new key takes its parent's spelling, so that one key is never written
    // as two sections spelled differently.
    std::string spelled(path);
    const size_t slash = path.rfind('\\');
    // With "Software" present, creating "SOFTWARE\Orv" recurses, finds "Software" and stores
    // "Software\Orv". The parent's path is copied into spelled before this key's push_back, so the
    // reference the recursion returned is no longer used once the vector may have moved.
    if (slash != std::string_view::npos) spelled = CreateKey(path.substr(0, slash)).path + std::string(path.substr(slash));
    m_keys.push_back(HiveKey{std::move(spelled), {}, {}});
    return m_keys.back();
}

HiveKey& Hive::KeepSection(std::string header) {
    m_keys.push_back(HiveKey{{}, {}, std::move(header)});
    return m_keys.back();
}

void Hive::KeepLines(std::string lines) { m_linesBeforeKeys.push_back(std::move(lines)); }

void Hive::KeepLines(HiveKey& key, std::string lines) {
    key.values.push_back(HiveValue{{}, 0, {}, std::move(lines)});
}

// Kept lines have no name, so even the empty name of the default value never matches them.
const HiveValue* Hive::FindValue(const HiveKey& key, std::string_view name) {
    for (const HiveValue& value : key.values) {
        if (!value.IsKeptLines() && NamesEqual(value.name, name)) return &value;
    }
    return nullptr;
}

// Overwrites the first match in place, keeping its position and its first spelling; otherwise the
// value is appended under the spelling given.
void Hive::SetValue(HiveKey& key, std::string_view name, uint32_t type, std::vector<uint8_t> data) {
    for (HiveValue& value : key.values) {
        if (!value.IsKeptLines() && NamesEqual(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    key.values.push_back(HiveValue{std::string(name), type, std::move(data), {}});
}

// Removes only the first match; the entries after it, kept lines included, move up one place
// without changing their order.
bool Hive::DeleteValue(HiveKey& key, std::string_view name) {
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
        if (!it->IsKeptLines() && NamesEqual(it->name, name)) {
            key.values.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace orv::reg
