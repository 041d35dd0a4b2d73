#include "Document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "resources/Strings.h"

// Marks a text for the translation files (see resources/Strings.cpp).
#define ORV_TEXT(context, text) text


namespace orv::appbase {

const char* const kUntitled = ORV_TEXT("Document", "Unbenannt");
const char* const kOpenFailedMessage = ORV_TEXT("Document", "Fehler beim Öffnen des Dokuments.");

bool Document::OnNewDocument() {
    m_pathName.clear();
    return true;
}

bool Document::OnOpenDocument(const std::string& path) {
    // Whether it can be read, asked without opening it: its loader opens it
    // once, read-only (a panorama file is never written, renamed or
    // truncated).
    struct stat st;
    const bool ok = stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(path.c_str(), R_OK) == 0;
    if (!ok) m_messages->ShowWarning(m_texts.Translate("Document", kOpenFailedMessage));
    return ok;
}

std::string Document::Title() const {
    if (m_pathName.empty()) return m_texts.Translate("Document", kUntitled);
    const size_t slash = m_pathName.find_last_of('/');
    return (slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1)) + m_titleNote;
}

void Document::RemoveView(DocumentView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

}  // namespace orv::appbase
