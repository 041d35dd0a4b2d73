#include "FrameWindow.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include "framework/Commands.h"

namespace orv::framework {

std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

FrameWindow::FrameWindow() = default;

bool FrameWindow::PreCreateWindow(CreateStruct&) { return true; }

bool FrameWindow::LoadFrame(const std::vector<Menu>& menus, const std::vector<Shortcut>& shortcuts,
                            const QIcon& icon, const QString& windowTitle) {
    CreateStruct probe;  // dropped: see PreCreateWindow
    PreCreateWindow(probe);
    CreateStruct cs;
    if (!PreCreateWindow(cs)) return false;
    // The stored size is in device pixels; Qt sizes widgets in logical ones.
    if (cs.cx > 0 && cs.cy > 0) {
        const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
        resize(qMax(1, qRound(cs.cx / ratio)), qMax(1, qRound(cs.cy / ratio)));
    }

    m_windowTitle = windowTitle;
    setWindowIcon(icon);
    for (const Menu& entry : menus) {
        QMenu* menu = menuBar()->addMenu(QCoreApplication::translate("Menu", entry.title));
        // A menu closed with Escape or a click elsewhere leaves the focus on
        // the menu bar, where the view's keys would go nowhere.
        connect(menu, &QMenu::aboutToHide, this, [this] { PassFocusToView(); });
        AddItems(menu, entry.items);
    }
    // Shortcuts are actions of their own, not the menu items' shortcuts: the
    // menu items carry no shortcut text.
    for (const Shortcut& shortcut : shortcuts) {
        auto* action = new QAction(this);
        action->setShortcut(shortcut.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = shortcut.command;
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        addAction(action);
    }
    SetDocumentTitle(QString());
    return true;
}

void FrameWindow::SetView(QWindow* view) {
    m_view = view;
    // The window manager may hand the focus back to the frame's own window
    // without the frame ever being inactive in between (a change to full
    // screen does so): the view takes it again.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus && focus == windowHandle()) PassFocusToView();
    });
    m_container = QWidget::createWindowContainer(view, this);
    m_container->setFocusPolicy(Qt::StrongFocus);
    m_container->setAcceptDrops(true);
    m_container->installEventFilter(this);
    view->installEventFilter(this);
    setCentralWidget(m_container);
    m_container->setFocus();
}

void FrameWindow::PassFocusToView() {
    QTimer::singleShot(0, this, [this] {
        if (!m_view || !isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return;
        m_container->setFocus(Qt::ActiveWindowFocusReason);
        m_view->requestActivate();
    });
}

void FrameWindow::changeEvent(QEvent* event) {
    // Activated by a click on its title bar, by the window manager, or when a
    // dialog or message box of ours closes: the view takes the keys again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) PassFocusToView();
    QMainWindow::changeEvent(event);
}

void FrameWindow::keyPressEvent(QKeyEvent* event) {
    if (!ForwardKeyToView(event)) QMainWindow::keyPressEvent(event);
}

void FrameWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!ForwardKeyToView(event)) QMainWindow::keyReleaseEvent(event);
}

bool FrameWindow::ForwardKeyToView(QKeyEvent* event) {
    // Keys that reach the frame itself (the window system gave it the focus,
    // as the window manager does when the frame goes full screen, and no
    // widget of it takes keys) belong to the view.
    if (!m_view) return false;
    QCoreApplication::sendEvent(m_view, event);
    PassFocusToView();
    return true;
}

void FrameWindow::SetDocumentTitle(const QString& documentTitle) {
    setWindowTitle(documentTitle.isEmpty() ? m_windowTitle : documentTitle + " - " + m_windowTitle);
}

void FrameWindow::SetRecentFiles(const std::vector<std::string>& paths) {
    if (!m_fileMenu || !m_recentPlaceholder) return;
    for (QAction* a : m_recentActions) {
        m_fileMenu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    m_recentPlaceholder->setVisible(paths.empty());
    for (size_t i = 0; i < paths.size(); ++i) {
        // "&1 path": the number is the mnemonic; an '&' in a path is shown as one.
        QString label = QString::fromStdString(paths[i]);
        label.replace('&', "&&").replace('\n', ' ');
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(label), m_fileMenu);
        m_fileMenu->insertAction(m_recentPlaceholder, action);
        const int id = ID_FILE_MRU_FILE1 + static_cast<int>(i);
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        m_recentActions.push_back(action);
    }
}

void FrameWindow::AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            AddItems(menu->addMenu(QCoreApplication::translate("Menu", item.text)), item.submenu);
            continue;
        }
        QAction* action = menu->addAction(QCoreApplication::translate("Menu", item.text));
        action->setEnabled(!item.grayed);
        const int id = item.command;
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
        if (item.checkable) {
            action->setCheckable(true);
            // The check mark follows what the program says, not the click.
            connect(menu, &QMenu::aboutToShow, action,
                    [this, action, id] { action->setChecked(m_isChecked && m_isChecked(id)); });
        }
        if (item.whenAvailable) {
            action->setEnabled(false);
            connect(menu, &QMenu::aboutToShow, action,
                    [this, action, id] { action->setEnabled(m_isAvailable && m_isAvailable(id)); });
        }
        if (id == ID_FILE_MRU_FILE1) {
            m_fileMenu = menu;
            m_recentPlaceholder = action;
        }
    }
}

void FrameWindow::Command(int id) {
    if (m_onCommand) m_onCommand(id);
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrops() && !DroppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event) {
    const auto paths = DroppedPaths(event->mimeData());
    event->acceptProposedAction();
    activateWindow();
    if (m_onDrop && !paths.empty()) m_onDrop(paths);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    // Keys that reach the container while the window system has not yet
    // moved the focus into the view's own window belong to the view.
    if (watched == m_container && m_view &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        QCoreApplication::sendEvent(m_view, event);
        return true;
    }
    // Drops over the view arrive at its container under X11, and at the
    // view's own window under Wayland, where that window is a surface of
    // its own; a window (unlike a widget) must accept each move as well.
    if ((watched == m_container || watched == m_view) && acceptDrops()) {
        if (event->type() == QEvent::DragEnter || (watched == m_view && event->type() == QEvent::DragMove)) {
            auto* drag = static_cast<QDropEvent*>(event);  // both kinds are drop events
            if (!DroppedPaths(drag->mimeData()).empty()) drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace orv::framework
