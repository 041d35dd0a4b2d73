/*
 * Writes the file-type registration through the Registry wrapper. SetClassesRootValue creates a
 * key under the classes root and stores text as UTF-16, and QueryDefaultValue reads which type an
 * extension names now. RegisterShellFileTypes writes the type, its icon and its three commands,
 * then claims the extensions that SplitExtensionList yields. A failure while writing the type ends
 * the run with fileTypeWritten false; a failure on one extension only skips that extension.
 */
#include "ShellRegistration.h"

#include "platform/registry/Registry.h"
#include "platform/registry/Utf16.h"

namespace orv::app {

using orv::reg::Registry;
using orv::reg::Status;

namespace {

// Writes text as REG_SZ under HKEY_CLASSES_ROOT\keyPath: the key's default
// value without a name, else the named value.
bool SetClassesRootValue(Registry& registry, const std::string& keyPath, const std::string& text,
                         const char* valueName = nullptr) {
    orv::reg::Key key;
    if (registry.CreateKey(orv::reg::ClassesRoot(), keyPath, &key) != Status::Ok) return false;
    const auto bytes = orv::reg::Utf8ToUtf16Bytes(text, true);
    const bool written = registry.SetValue(key, valueName ? valueName : "", orv::reg::kString, bytes.data(),
                                    static_cast<uint32_t>(bytes.size())) == Status::Ok;
    const bool closed = registry.CloseKey(key) == Status::Ok;
    return written && (valueName ? closed : true);
}

// The default value of an extension key, as read into a buffer of 520
// bytes; false when it cannot be read or does not fit.
bool QueryDefaultValue(Registry& registry, const std::string& keyPath, std::string* text) {
    orv::reg::Key key;
    if (registry.OpenKey(orv::reg::ClassesRoot(), keyPath, &key) != Status::Ok) return false;
    uint8_t buffer[520];
    uint32_t size = sizeof buffer;
    const Status s = registry.QueryValue(key, "", nullptr, buffer, &size);
    registry.CloseKey(key);
    if (s != Status::Ok) return false;
    *text = orv::reg::Utf16ToUtf8(orv::reg::StringValueText(buffer, size));
    return true;
}

}  // namespace

std::vector<std::string> SplitExtensionList(const std::string& list) {
    std::vector<std::string> extensions;
    size_t pos = 0;
    for (;;) {
        while (pos < list.size() && list[pos] == ';') ++pos;
        if (pos >= list.size()) break;
        size_t end = list.find(';', pos);
        if (end == std::string::npos) end = list.size();
        extensions.push_back(list.substr(pos, end - pos));
        // pos stops on the semicolon found, which the next pass skips.
        pos = end;
    }
    return extensions;
}

ShellRegistrationResult RegisterShellFileTypes(Registry& registry, const ShellRegistrationInput& in) {
    ShellRegistrationResult result;
    std::string open = in.executablePath, print = in.executablePath, printTo = in.executablePath;
    std::string icon = in.executablePath;
    // For executablePath /opt/orv and templateIndex 1 the icon is "/opt/orv,1"; without
    // iconPerTemplate it is "/opt/orv,0".
    icon += in.iconPerTemplate ? "," + std::to_string(in.templateIndex) : ",0";
    // An empty id writes nothing and returns the default result, so fileTypeWritten stays false.
    if (in.fileTypeId.empty()) return result;
    const std::string name = in.fileTypeNameReadable ? in.fileTypeName : in.fileTypeId;

    if (!SetClassesRootValue(registry, in.fileTypeId, name)) return result;
    if (!SetClassesRootValue(registry, in.fileTypeId + "\\DefaultIcon", icon)) return result;
    // Without a window title the three commands stay the bare executable path, with no file
    // placeholders.
    if (!in.windowTitle.empty()) {
        open += " \"%1\"";
        print += " /p \"%1\"";
        printTo += " /pt \"%1\" \"%2\" \"%3\" \"%4\"";
    }
    if (!SetClassesRootValue(registry, in.fileTypeId + "\\shell\\open\\command", open) ||
        !SetClassesRootValue(registry, in.fileTypeId + "\\shell\\print\\command", print) ||
        !SetClassesRootValue(registry, in.fileTypeId + "\\shell\\printto\\command", printTo)) {
        return result;
    }
    // Set only once the type, its icon and all three commands are written; only then are the
    // commands handed on in the result.
    result.fileTypeWritten = true;
    result.openCommand = open;
    result.printCommand = print;
    result.printToCommand = printTo;
    result.iconLocation = icon;

    for (const std::string& ext : SplitExtensionList(in.extensionList)) {
        std::string current;
        const bool read = QueryDefaultValue(registry, ext, &current);
        // An extension is free when its default value cannot be read, is empty, or already names
        // this type, so a later run claims it again.
        const bool free = !read || current.empty() || current == in.fileTypeId;
        if (!free || (in.ownedElsewhere && in.ownedElsewhere(ext))) continue;  // another file type's
        if (!SetClassesRootValue(registry, ext, in.fileTypeId)) continue;
        // The ShellNew entry's outcome is not checked: the extension counts as claimed once its
        // default value names the type.
        SetClassesRootValue(registry, ext + "\\ShellNew", "", "NullFile");
        result.claimedExtensions.push_back(ext);
    }
    return result;
}

}  // namespace orv::app
