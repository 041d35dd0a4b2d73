/*
 * Implements the registry calls over two HiveFile objects, one for each root, picked by FileOf.
 * Each call joins and checks the path, then either looks in the hive as last read or changes it
 * through HiveFile::Update, which loads the file again under its lock. So every change looks its
 * key or value up again inside the update, because another process may have written the file since
 * the first read. A key is only a root and a path, and opening one holds nothing, so CloseKey has
 * nothing to release.
 */
#include "FileRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace orv::reg {
namespace {

const char* RootName(Root root) {
    return root == Root::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

// A value name may be up to 16383 bytes and may contain no control byte; the empty name is allowed
// and stands for the default value.
bool ValidValueName(std::string_view name) {
    if (name.size() > 16383) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// HOME counts only when it is an absolute path; otherwise the folder comes from the password entry
// of the real user, and /tmp is used when even that gives none.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

std::string XdgBaseFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Relative paths in these variables are to be ignored, as the XDG base
    // directory rules say.
    return (value && value[0] == '/') ? std::string(value) : HomeFolder() + "/" + fallback;
}

// Splits on ':' and drops empty and relative entries, so "/a::rel:/b" gives /a and /b; a variable
// that is set but empty falls back just like an unset one.
std::vector<std::string> XdgSearchFolders(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    std::istringstream folders(value && *value ? value : fallback);
    std::vector<std::string> found;
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder[0] == '/') found.push_back(folder);
    }
    return found;
}

FileRegistry::FileRegistry(std::string currentUserFile, std::string classesRootFile)
    : m_currentUser(std::move(currentUserFile), RootName(Root::CurrentUser)),
      m_classesRoot(std::move(classesRootFile), RootName(Root::ClassesRoot)) {}

std::unique_ptr<FileRegistry> FileRegistry::InProgramFolder(const std::string& folder) {
    return std::make_unique<FileRegistry>(XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/" + folder + "/user.reg",
                                          XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/" + folder +
                                              "/classes.reg");
}

// The first read checks for the key without taking the lock. Inside the update the key is looked
// up again, since another process may have created it meanwhile; returning false then writes
// nothing, and Update still reports success.
Status FileRegistry::CreateKey(const Key& parent, std::string_view subKey, Key* result) {
    std::string path;
    if (!JoinKeyPath(parent.path, subKey, &path)) return Status::InvalidParameter;
    HiveFile& file = FileOf(parent.root);
    if (!file.Read().FindKey(path)) {
        const bool ok = file.Update([&](Hive& hive) {
            if (hive.FindKey(path)) return false;
            hive.CreateKey(path);
            return true;
        });
        if (!ok) return Status::WriteFailed;
    }
    // Keep the spelling the key was first created with.
    const HiveKey* key = file.Read().FindKey(path);
    *result = Key{parent.root, key ? key->path : path};
    return Status::Ok;
}

// Opens from the hive as read, without the lock, and hands back the key with the spelling it was
// stored under, whatever case the caller used.
Status FileRegistry::OpenKey(const Key& parent, std::string_view subKey, Key* result) {
    std::string path;
    if (!JoinKeyPath(parent.path, subKey, &path)) return Status::InvalidParameter;
    const HiveKey* key = FileOf(parent.root).Read().FindKey(path);
    if (!key) {
        // The root always exists, even in an empty hive.
        if (!path.empty()) return Status::NotFound;
        *result = Key{parent.root, {}};
        return Status::Ok;
    }
    *result = Key{parent.root, key->path};
    return Status::Ok;
}

// Follows a two-call size protocol. With data null, only size (and type) are set. With a buffer
// that is too small, size gets the count needed and MoreData is returned: a 10-byte value with
// *size 8 gives *size 10. type is filled in all three cases once the value is found.
Status FileRegistry::QueryValue(const Key& key, std::string_view name, uint32_t* type, uint8_t* data,
                                uint32_t* size) {
    if (!size) return Status::InvalidParameter;
    const HiveKey* hiveKey = FileOf(key.root).Read().FindKey(key.path);
    if (!hiveKey) return Status::NotFound;
    const HiveValue* value = Hive::FindValue(*hiveKey, name);
    if (!value) return Status::NotFound;
    // A value longer than a 32-bit size can count cannot be reported, so it is refused.
    if (value->data.size() > UINT32_MAX) return Status::InvalidParameter;
    const auto needed = static_cast<uint32_t>(value->data.size());
    if (type) *type = value->type;
    if (!data) {
        *size = needed;
        return Status::Ok;
    }
    if (*size < needed) {
        *size = needed;
        return Status::MoreData;
    }
    if (needed) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return Status::Ok;
}

Status FileRegistry::SetValue(const Key& key, std::string_view name, uint32_t type, const uint8_t* data,
                              uint32_t size) {
    // A null data pointer is accepted only with size 0, which stores an empty value.
    if (!ValidValueName(name) || (size && !data)) return Status::InvalidParameter;
    bool keyExists = true;
    const bool ok = FileOf(key.root).Update([&](Hive& hive) {
        HiveKey* target = hive.FindKey(key.path);
        // An empty hive has no section for the root, so setting a value on the root creates its
        // key instead of reporting NotFound.
        if (!target) {
            if (!key.path.empty()) {
                keyExists = false;  // deleted by someone else since it was opened
                return false;
            }
            target = &hive.CreateKey({});
        }
        Hive::SetValue(*target, name, type, std::vector<uint8_t>(data, data + size));
        return true;
    });
    // keepsExists is checked first because the change returned false, and Update reports success
    // when nothing needed writing.
    if (!keyExists) return Status::NotFound;
    return ok ? Status::Ok : Status::WriteFailed;
}

// When the value is already absent, the check without the lock answers NotFound without creating
// folders or taking the lock. The update checks again, since the value may have gone in the
// meantime.
Status FileRegistry::DeleteValue(const Key& key, std::string_view name) {
    HiveFile& file = FileOf(key.root);
    const HiveKey* present = file.Read().FindKey(key.path);
    if (!present || !Hive::FindValue(*present, name)) return Status::NotFound;
    bool found = false;
    const bool ok = file.Update([&](Hive& hive) {
        HiveKey* target = hive.FindKey(key.path);
        // Returning found as the change's result means a value that has vanished leaves the file
        // unwritten.
        found = target && Hive::DeleteValue(*target, name);
        return found;
    });
    if (!ok) return Status::WriteFailed;
    return found ? Status::Ok : Status::NotFound;
}

Status FileRegistry::CloseKey(const Key&) { return Status::Ok; }

}  // namespace orv::reg
