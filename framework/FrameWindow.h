// The main frame of the shell: a window with the menu and keyboard shortcuts of
// the program's resources, the title "<document> - <window title>", the
// view filling its client area, and files dropped on it opened one after
// the other. Commands go to one handler the application sets.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

namespace orv::framework {

// The texts of menus are looked up in the translation context "Menu".
struct MenuItem {
    const char* text;  // null for a separator
    int command;
    bool grayed = false;
    // Shows a check mark when the checked query (SetCheckedQuery) says so.
    bool checkable = false;
    // Items of a submenu that this item opens (its command is not used).
    std::vector<MenuItem> submenu = {};
    // Can be chosen only when the availability query (SetAvailableQuery)
    // says so.
    bool whenAvailable = false;
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

struct Shortcut {
    QKeySequence keys;
    int command;
};

class FrameWindow : public QMainWindow {
public:
    // The size the window is created with; a frame class may set it.
    struct CreateStruct {
        int cx = 0;
        int cy = 0;
    };

    FrameWindow();
    // Called twice while the frame is created: first with a record that is
    // then dropped, then for the window itself. A frame that reads its size
    // from the settings thus writes missing defaults back before the window
    // exists, and the second call takes what the first one read.
    virtual bool PreCreateWindow(CreateStruct& cs);

    // Builds the window from its resources. Returns false when it cannot.
    bool LoadFrame(const std::vector<Menu>& menus, const std::vector<Shortcut>& shortcuts,
                   const QIcon& icon, const QString& windowTitle);

    // The view: a native window put into the client area.
    void SetView(QWindow* view);
    QWidget* ViewContainer() const { return m_container; }

    void SetCommandHandler(std::function<void(int)> handler) { m_onCommand = std::move(handler); }
    // Whether a checkable item's command is checked, asked each time its
    // menu opens.
    void SetCheckedQuery(std::function<bool(int)> query) { m_isChecked = std::move(query); }
    // Whether an item that is there only at times can be chosen, asked each
    // time its menu opens.
    void SetAvailableQuery(std::function<bool(int)> query) { m_isAvailable = std::move(query); }
    void SetDropHandler(std::function<void(const std::vector<std::string>&)> handler) {
        m_onDrop = std::move(handler);
    }
    void SetDocumentTitle(const QString& documentTitle);
    // The recent-file entries in the File menu, in place of the grayed item.
    void SetRecentFiles(const std::vector<std::string>& paths);
    void AcceptDroppedFiles(bool accept) { setAcceptDrops(accept); }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Command(int id);
    void AddItems(QMenu* menu, const std::vector<MenuItem>& items);
    // Gives the keyboard focus back to the view once the current event is
    // handled, as long as the frame is the active window.
    void PassFocusToView();
    // False when there is no view to take it.
    bool ForwardKeyToView(QKeyEvent* event);

    std::function<void(int)> m_onCommand;
    std::function<bool(int)> m_isChecked;
    std::function<bool(int)> m_isAvailable;
    std::function<void(const std::vector<std::string>&)> m_onDrop;
    QString m_windowTitle;
    QWidget* m_container = nullptr;
    QWindow* m_view = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    std::vector<QAction*> m_recentActions;
};

// Paths of the local files in a drop, in the order the drop lists them.
std::vector<std::string> DroppedPaths(const QMimeData* data);

}  // namespace orv::framework
