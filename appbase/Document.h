// The document of the application shell, free of any toolkit: its path and
// title, the views attached to it, and the open, new and close steps that a
// program's document overrides. The shell (DocManager) drives these.
#pragma once

#include <string>
#include <vector>

#include "appbase/UserMessages.h"
#include "resources/Strings.h"

namespace orv::appbase {

// Anything the shell attaches to a document as its view.
class DocumentView {
public:
    virtual ~DocumentView() = default;
};

// The wait cursor a document shows while it works; by default none.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

class Document {
public:
    Document() = default;
    virtual ~Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Empties the path and clears the modified flag.
    virtual bool OnNewDocument();
    // Opens the file for reading and closes it again (the document reads
    // nothing through the shell). False, after the open-failure message,
    // when the file cannot be opened for reading.
    virtual bool OnOpenDocument(const std::string& path);
    virtual void OnCloseDocument() {}

    const std::string& PathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }
    // The title: the file name of the path, or "Unbenannt" without one,
    // then the note, if any (how the file is shown, when that matters).
    std::string Title() const;
    void SetTitleNote(std::string note) { m_titleNote = std::move(note); }

    void AddView(DocumentView* view) { m_views.push_back(view); }
    void RemoveView(DocumentView* view);
    DocumentView* FirstView() const { return m_views.empty() ? nullptr : m_views.front(); }

    // Where failures go; standard error until the shell names a place.
    void SetUserMessages(UserMessages* messages) { m_messages = messages ? messages : &m_standardError; }
    UserMessages& Messages() const { return *m_messages; }
    // The texts it shows, in the program's language (German until set).
    void SetTexts(const orv::strings::Texts& texts) { m_texts = texts; }
    const orv::strings::Texts& Texts() const { return m_texts; }
    void SetWaitCursor(WaitCursor* cursor) { m_waitCursor = cursor ? cursor : &m_noWaitCursor; }
    WaitCursor& Cursor() const { return *m_waitCursor; }

private:
    std::string m_pathName;
    std::string m_titleNote;
    std::vector<DocumentView*> m_views;
    StandardErrorMessages m_standardError;
    UserMessages* m_messages = &m_standardError;
    orv::strings::Texts m_texts;
    WaitCursor m_noWaitCursor;
    WaitCursor* m_waitCursor = &m_noWaitCursor;
};

// The shell's own texts.
// The German texts, shown translated (Texts::Translate, context "Document").
extern const char* const kUntitled;          // "Unbenannt"
extern const char* const kOpenFailedMessage; // "Fehler beim Öffnen des Dokuments."

}  // namespace orv::appbase
