// Reads the clipboard as another program would, for the program test:
//   clipboard_image OUT.png   writes the clipboard's image; exit 1 without one
//   clipboard_image --clear   empties the clipboard
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (std::strcmp(argv[1], "--clear") == 0) {
        clipboard->clear();
        return 0;
    }
    const QImage image = clipboard->image();
    if (image.isNull()) return 1;
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
