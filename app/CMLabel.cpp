/*
 * Implements the hyperlink label. The constructor sets the system's general font and a default
 * opener that hands the text to QDesktopServices as a URL. The setters change one palette role,
 * the font's underline and the cursor. A left click passes the label's text to whatever opener
 * holds at that moment.
 */
#include "CMLabel.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QUrl>

namespace orv::app {

CMLabel::CMLabel(QWidget* parent) : QLabel(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // QUrl::fromUserInput also accepts text without a scheme. A test can replace this opener so
    // that clicks open nothing.
    opener = [](const QString& text) { QDesktopServices::openUrl(QUrl::fromUserInput(text)); };
}

void CMLabel::SetTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    // repaint rather than update, so the new colour shows at once instead of at the next queued
    // paint.
    repaint();
}

void CMLabel::SetUnderline(bool underline) {
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
    repaint();
}

void CMLabel::SetLinkCursor(const QCursor& cursor) { setCursor(cursor); }

void CMLabel::mousePressEvent(QMouseEvent* event) {
    // The text exactly as it stands; a failure to open is not reported.
    if (event->button() == Qt::LeftButton && opener) opener(text());
    // The base handler still runs, so QLabel's own press handling is kept.
    QLabel::mousePressEvent(event);
}

}  // namespace orv::app
