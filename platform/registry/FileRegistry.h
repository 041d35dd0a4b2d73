// The registry kept in two hive files in the program's own folder below the
// XDG base folders: HKEY_CURRENT_USER in $XDG_CONFIG_HOME/<folder>/user.reg
// and HKEY_CLASSES_ROOT in $XDG_DATA_HOME/<folder>/classes.reg (defaults
// ~/.config and ~/.local/share). The program names the folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HiveFile.h"
#include "Registry.h"

namespace orv::reg {

class FileRegistry : public Registry {
public:
    FileRegistry(std::string currentUserFile, std::string classesRootFile);
    // The registry a program uses: its hive files in the program's folder
    // below the XDG folders (folder: the program's own name for it). Each
    // program's main makes it and hands it down.
    static std::unique_ptr<FileRegistry> InProgramFolder(const std::string& folder);

    Status CreateKey(const Key& parent, std::string_view subKey, Key* result) override;
    Status OpenKey(const Key& parent, std::string_view subKey, Key* result) override;
    Status QueryValue(const Key& key, std::string_view name, uint32_t* type, uint8_t* data,
                      uint32_t* size) override;
    Status SetValue(const Key& key, std::string_view name, uint32_t type, const uint8_t* data,
                    uint32_t size) override;
    Status DeleteValue(const Key& key, std::string_view name) override;
    Status CloseKey(const Key& key) override;

    HiveFile& FileOf(Root root) { return root == Root::CurrentUser ? m_currentUser : m_classesRoot; }

private:
    HiveFile m_currentUser;
    HiveFile m_classesRoot;
};

// An XDG base directory: the value of variable when it is an absolute path,
// else $HOME/fallback.
std::string XdgBaseFolder(const char* variable, const char* fallback);

// An XDG search path: the absolute folders in variable, separated by ':',
// or those of fallback when it is unset or empty.
std::vector<std::string> XdgSearchFolders(const char* variable, const char* fallback);

}  // namespace orv::reg
