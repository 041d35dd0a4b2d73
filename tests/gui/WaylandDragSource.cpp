// Drags files as a file manager does, for the Wayland test: a window of one
// colour that, when the left button goes down in it, starts dragging the
// files named on its command line (as file URLs, copied), then prints how
// the drag ended ("dropped" or "refused") and exits.
//
//   wayland_drag_source FILE...
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource : public QRasterWindow {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) { setTitle("drag source"); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), QColor(40, 90, 200)); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        QDrag drag(this);
        drag.setMimeData(data);
        const Qt::DropAction done = drag.exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "dropped" : "refused");
        std::fflush(stdout);
        QGuiApplication::quit();
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource window(urls);
    window.resize(300, 300);
    window.show();
    return app.exec();
}
