/*
 * Builds the About dialog at a fixed size measured in dialog units, so the box and its text grow
 * with the font. The constructor places plain-text labels for the maker's texts, the OK button and
 * the icon. OnInitDialog then replaces the web-address label, found by its object name "link",
 * with a CMLabel at the same place. LinkLabel gives access to that replacement afterwards.
 */
#include "CMPanoramaAboutDlg.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "app/AppResources.h"
#include "app/CMLabel.h"

namespace orv::app {

const char* const kProductName = "Tessaly CAD Panorama 1.0";
const char* const kCopyright = "Copyright © 2026 Orvalen-Projekt";
const char* const kCompany = "Orvalen-Projekt";
const char* const kStreet = "Am Bildrand 6";
const char* const kCity = "12345 Kubusstadt";
const char* const kWebAddress = "https://orvalen.example.org/";

namespace {

// The About box is laid out in dialog units: a quarter of the font's average
// character width across, an eighth of its height down, so that the box and
// its texts grow together with the font.
struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics m(font);
        // The 52 letters' total advance divided by 52 gives the average character width.
        baseX = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
        baseY = m.height();
    }
    QRect operator()(int x, int y, int w, int h) const {
        // x units are quarters of baseX and y units are eighths of baseY. With baseX 7 and baseY
        // 16, du(0, 0, 235, 97) is 411 × 194 pixels.
        return QRect(qRound(x * baseX / 4), qRound(y * baseY / 8), qRound(w * baseX / 4), qRound(h * baseY / 8));
    }
    double baseX, baseY;
};

}  // namespace

CMPanoramaAboutDlg::CMPanoramaAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QCoreApplication::translate("AboutDialog", "Über Panorama"));
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du(0, 0, 235, 97).size());

    auto text = [&](const char* content, QRect where) {
        auto* label = new QLabel(QString::fromUtf8(content), this);
        // Plain text is set so that characters such as '&' or '<' in the texts are shown as they
        // stand.
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(where);
        return label;
    };
    text(kProductName, du(68, 10, 119, 8));
    text(kCopyright, du(68, 20, 119, 8));
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(du(178, 7, 50, 16));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    text(kCompany, du(68, 40, 119, 8));
    text(kStreet, du(68, 51, 119, 8));
    text(kCity, du(68, 62, 119, 8));
    QLabel* link = text(kWebAddress, du(68, 80, 119, 8));
    // The object name is how OnInitDialog finds this label to replace it.
    link->setObjectName("link");
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setGeometry(du(9, 9, 20, 20));
    // Runs after every label exists, because it looks up the "link" label and needs that label's
    // text and geometry.
    OnInitDialog();
    // The OK button takes focus last, after the link label has been swapped in.
    ok->setFocus();
}

bool CMPanoramaAboutDlg::OnInitDialog() {
    // The label takes the place of the plain text control.
    auto* plain = findChild<QLabel*>("link");
    m_linkLabel = new CMLabel(this);
    // The replacement copies the label's text, geometry and object name, so a later lookup of
    // "link" finds the CMLabel.
    m_linkLabel->setText(plain->text());
    m_linkLabel->setGeometry(plain->geometry());
    m_linkLabel->setObjectName("link");
    // The plain label is deleted once copied, so only the CMLabel remains at that spot.
    delete plain;
    m_linkLabel->SetLinkCursor(Qt::PointingHandCursor);
    m_linkLabel->SetTextColor(QColor(0, 0, 255));
    m_linkLabel->SetUnderline(true);
    return true;
}

}  // namespace orv::app
