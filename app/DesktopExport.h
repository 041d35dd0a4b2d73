// Makes a freedesktop desktop follow the file-type registration: a MIME
// package with one type and a glob per claimed extension, a .desktop entry
// with the open command, the icons in the hicolor theme,
// and the program as the type's default in mimeapps.list where the desktop
// names no default for the type yet; then the desktop's caches are refreshed
// where their tools exist. Every file is written whole and renamed into
// place; a failure leaves the program working. Where the program's entry is
// installed system-wide, nothing is written for the user.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace orv::app {

struct DesktopExportInput {
    std::string executablePath;
    std::vector<std::string> extensions;  // claimed, e.g. ".orvp"
    std::string comment;                  // the file type's description
    // The icon images by size in pixels (PNG bytes).
    std::vector<std::pair<int, std::string>> icons;
};

constexpr const char* kMimeType = "application/x-tessalycad-panorama";
constexpr const char* kDesktopId = "tessalycad-orvalen.desktop";
constexpr const char* kIconName = "tessalycad-orvalen";

// The desktop's cache tools, run on a thread of their own. The last run is
// waited for before another starts and when the object goes, so the caches
// are up to date once the program that owns it has ended.
class DesktopCacheRefresh {
public:
    DesktopCacheRefresh() = default;
    ~DesktopCacheRefresh();
    DesktopCacheRefresh(const DesktopCacheRefresh&) = delete;
    DesktopCacheRefresh& operator=(const DesktopCacheRefresh&) = delete;

    void Start(std::string mimeFolder, std::string applicationsFolder);
    // Returns once the last run has ended.
    void Wait();

private:
    std::thread m_thread;
};

// False when any file could not be written (the rest is still attempted).
// The caches are then refreshed through refresh.
bool ExportToDesktop(const DesktopExportInput& input, DesktopCacheRefresh& refresh);

// The executable quoted for an Exec line, as the Desktop Entry format wants
// it: in double quotes, with ", `, $ and \ escaped and % doubled, then every
// backslash doubled for the string value.
std::string QuoteExecArgument(const std::string& argument);

// Whether the desktop's MIME database gives files with this extension a type
// other than ours.
bool ExtensionOwnedByAnotherType(const std::string& extension);

}  // namespace orv::app
