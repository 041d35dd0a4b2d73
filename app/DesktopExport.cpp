#include "DesktopExport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files/AtomicFile.h"
#include "platform/registry/FileRegistry.h"

extern char** environ;

namespace orv::app {


namespace fs = std::filesystem;

namespace {

bool WriteFileAtomically(const fs::path& path, const std::string& content) {
    return orv::files::WriteFileAtomically(path.string(), content);
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Runs a tool by name from PATH with arguments, without a shell; false when
// it is missing or fails.
bool RunTool(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

DesktopCacheRefresh::~DesktopCacheRefresh() { Wait(); }

void DesktopCacheRefresh::Start(std::string mimeFolder, std::string applicationsFolder) {
    Wait();
    auto refresh = [mimeFolder = std::move(mimeFolder), applicationsFolder = std::move(applicationsFolder)] {
        RunTool("update-mime-database", {mimeFolder});
        RunTool("update-desktop-database", {applicationsFolder});
    };
    try {
        m_thread = std::thread(refresh);
    } catch (...) {
        refresh();  // no thread to be had: refreshed here and now
    }
}

void DesktopCacheRefresh::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

namespace {

fs::path DataHome() { return orv::reg::XdgBaseFolder("XDG_DATA_HOME", ".local/share"); }
fs::path ConfigHome() { return orv::reg::XdgBaseFolder("XDG_CONFIG_HOME", ".config"); }

std::string MimePackage(const DesktopExportInput& in) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << kMimeType << "\">\n"
        << "    <comment>" << XmlEscape(in.comment) << "</comment>\n"
        << "    <icon name=\"" << kIconName << "\"/>\n";
    for (const std::string& ext : in.extensions) {
        xml << "    <glob pattern=\"*" << XmlEscape(ext) << "\" case-sensitive=\"true\"/>\n";
    }
    xml << "  </mime-type>\n</mime-info>\n";
    return xml.str();
}

std::string DesktopEntry(const DesktopExportInput& in) {
    const std::string exe = QuoteExecArgument(in.executablePath);
    std::ostringstream d;
    d << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=Tessaly CAD Panorama\n"
      << "Comment=" << in.comment << "\n"
      << "Exec=" << exe << " %f\n"
      << "Icon=" << kIconName << "\n"
      << "MimeType=" << kMimeType << ";\n"
      << "Categories=Graphics;Viewer;\n"
      << "Terminal=false\n";
    // No print action: the program prints nothing (with /p it opens hidden
    // and ends), so a file manager must not offer it. The classes hive keeps
    // its print commands all the same.
    return d.str();
}

// Whether a mimeapps.list names a default application for our type, ours
// or another.
bool NamesADefaultForOurType(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool inDefaults = false;
    const std::string key = std::string(kMimeType) + "=";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inDefaults = line == "[Default Applications]";
        } else if (inDefaults && line.rfind(key, 0) == 0 && line.size() > key.size()) {
            return true;
        }
    }
    return false;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The mimeapps.list files the desktop consults, the user's own first.
std::vector<fs::path> MimeappsLists() {
    std::vector<fs::path> lists = {ConfigHome() / "mimeapps.list", DataHome() / "applications/mimeapps.list"};
    auto addEach = [&](const char* variable, const char* fallback, const char* below) {
        for (const std::string& dir : orv::reg::XdgSearchFolders(variable, fallback)) lists.push_back(fs::path(dir) / below);
    };
    addEach("XDG_CONFIG_DIRS", "/etc/xdg", "mimeapps.list");
    addEach("XDG_DATA_DIRS", "/usr/local/share:/usr/share", "applications/mimeapps.list");
    return lists;
}

// Whether the program's desktop entry is installed system-wide (by its
// package, or cmake --install), in a data folder the desktop reads.
bool InstalledSystemWide() {
    for (const std::string& dir : orv::reg::XdgSearchFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        std::error_code error;
        if (fs::exists(fs::path(dir) / "applications" / kDesktopId, error)) return true;
    }
    return false;
}

// mimeapps.list with our type's default added to its defaults, every other
// line kept.
std::string WithDefault(const std::string& existing) {
    const std::string entry = std::string(kMimeType) + "=" + kDesktopId + "\n";
    std::string out;
    std::istringstream in(existing);
    std::string line;
    bool added = false;
    while (std::getline(in, line)) {
        out += line + "\n";
        if (!added && line == "[Default Applications]") {
            out += entry;
            added = true;
        }
    }
    if (!added) out += "[Default Applications]\n" + entry;
    return out;
}

}  // namespace

std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A '%' would start a field code such as %f.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The Exec key is a string value, whose own escapes double backslashes;
    // a newline in a path cannot stand in a value line and is escaped too.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else value += c;
    }
    return value;
}

bool ExtensionOwnedByAnotherType(const std::string& extension) {
    const QMimeDatabase db;
    const auto types = db.mimeTypesForFileName(QString::fromStdString("file" + extension));
    for (const QMimeType& type : types) {
        if (type.name() != QLatin1String(kMimeType)) return true;
    }
    return false;
}

bool ExportToDesktop(const DesktopExportInput& in, DesktopCacheRefresh& refresh) {
    const fs::path data = DataHome();
    // An installed program's package has registered everything, and an entry
    // of the user's under the same name would hide the installed one: the
    // photo types it offers to open, whatever else it says. So the user's
    // desktop is left as it is, but for such a copy from a run before the
    // installation, which goes.
    if (InstalledSystemWide()) {
        std::error_code error;
        fs::remove(data / "applications" / kDesktopId, error);
        return !error;
    }
    bool ok = true;
    ok &= WriteFileAtomically(data / "mime/packages/tessalycad-orvalen.xml", MimePackage(in));
    ok &= WriteFileAtomically(data / "applications" / kDesktopId, DesktopEntry(in));
    for (const auto& [size, png] : in.icons) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        ok &= WriteFileAtomically(data / "icons/hicolor" / folder / "apps" / (std::string(kIconName) + ".png"), png);
        ok &= WriteFileAtomically(data / "icons/hicolor" / folder / "mimetypes" /
                                      "application-x-tessalycad-panorama.png",
                                  png);
    }
    // The program becomes the type's default only where the desktop has none:
    // a default the user (or the system) chose stays.
    const std::vector<fs::path> lists = MimeappsLists();
    bool hasDefault = false;
    for (const fs::path& list : lists) hasDefault = hasDefault || NamesADefaultForOurType(ReadWhole(list));
    if (!hasDefault) ok &= WriteFileAtomically(lists.front(), WithDefault(ReadWhole(lists.front())));
    // The caches are refreshed beside the program's start-up rather than
    // before it goes on: the tools take longer than writing the files.
    refresh.Start((data / "mime").string(), (data / "applications").string());
    return ok;
}

}  // namespace orv::app
