#include "aboutbox/aboutbox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace zvabout {

namespace {

// The box is designed in twips, 15 to a pixel.
constexpr int TwipsToPixels(long twips) {
    return int(twips / 15);
}

QLabel* PlainLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    // Ampersands show as they are; no access key.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
    return l;
}

// The designed picture: a white speech balloon with a blue letter i, drawn
// here so it looks the same under every icon theme.
QPixmap InformationPicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    p.setBrush(Qt::white);
    QPainterPath balloon;
    balloon.addRoundedRect(QRectF(2, 2, 28, 21), 8, 8);
    QPolygonF tail;
    tail << QPointF(8, 21) << QPointF(6, 30) << QPointF(15, 22);
    balloon.addPolygon(tail);
    p.drawPath(balloon.simplified());
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(17);
    p.setFont(f);
    p.setPen(QColor(0, 0, 200));
    p.drawText(QRectF(2, 2, 28, 21), Qt::AlignCenter, QStringLiteral("i"));
    return pm;
}

}  // namespace

QString HomePageAddress() {
    return QStringLiteral("https://www.zorvik.com/");
}

AboutTexts ComposeAboutTexts(const QString& controlName, const LibraryVersion& v) {
    AboutTexts t;
    t.Caption = QStringLiteral("About ") + controlName;
    t.ProductName = QStringLiteral("Zorvik ") + controlName.mid(2) + QStringLiteral(" Control");
    t.Title = t.ProductName + QStringLiteral(" - Version ") + QString::number(v.Major) + QStringLiteral(".") +
              QString::number(v.Minor);
    t.Build = QStringLiteral("Build ") + QString::number(v.Major) + QStringLiteral(".") +
              QString::number(v.Minor) + QStringLiteral(".") + QString::number(v.Revision);
    t.Copyright = v.LegalCopyright;
    t.Info = QStringLiteral("For more information about ") + t.ProductName +
             QStringLiteral(" and other fine products, visit our home page on the Internet.");
    return t;
}

frmAbout::frmAbout(const LibraryVersion& version, QWidget* parent) : QDialog(parent), version_(version) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(TwipsToPixels(5520), TwipsToPixels(2940));

    picControl = new QLabel(this);
    picControl->setPixmap(InformationPicture());
    picControl->setGeometry(TwipsToPixels(240), TwipsToPixels(360), 32, 32);

    Label[0] = PlainLabel(this, QStringLiteral("Control Name"), 960, 300, 4200, 195);
    Label[1] = PlainLabel(this, QStringLiteral("Version X.X"), 960, 570, 4200, 195);
    Label[2] = PlainLabel(this, QStringLiteral("Copyright"), 960, 840, 4200, 195);
    Label[3] = PlainLabel(this,
                          QStringLiteral("For more information about our controls and other "
                                         "fine products, visit our home page on the Internet:"),
                          960, 1680, 3975, 600);
    Label[3]->setWordWrap(true);
    // The version labels may grow past the OK button; keep the button on top.
    for (int i = 0; i < 3; ++i) Label[i]->adjustSize();

    auto* line = new QFrame(this);  // the etched separator
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(TwipsToPixels(960), TwipsToPixels(1440) - 1, TwipsToPixels(5175) - TwipsToPixels(960),
                      3);

    // The maker's address: bold, underlined, blue, centred, with the pointing
    // hand; a click opens it in the default browser and the box stays open.
    Link = new QLabel(this);
    Link->setGeometry(TwipsToPixels(1920) - 40, TwipsToPixels(2400), TwipsToPixels(1575) + 80,
                      TwipsToPixels(255) + 2);
    Link->setAlignment(Qt::AlignCenter);
    Link->setTextFormat(Qt::RichText);
    Link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; font-weight:bold; "
                                 "text-decoration:underline\">%1</a>")
                      .arg(HomePageAddress().toHtmlEscaped()));
    Link->setCursor(Qt::PointingHandCursor);
    Link->setOpenExternalLinks(false);
    connect(Link, &QLabel::linkActivated, this,
            [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setGeometry(TwipsToPixels(4560), TwipsToPixels(240), TwipsToPixels(750), TwipsToPixels(315) + 4);
    cmdOK->setDefault(true);
    cmdOK->raise();
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes through QDialog's own reject().
}

void frmAbout::Fill(const QString& ControlName, int16_t IconRes) {
    const AboutTexts t = ComposeAboutTexts(ControlName, version_);
    setWindowTitle(t.Caption);
    Label[0]->setText(t.Title);
    Label[1]->setText(t.Build);
    Label[2]->setText(t.Copyright);
    (void)IconRes;  // no icon resources: the designed picture stays
    Label[3]->setText(t.Info);
    FitTexts();
}

void frmAbout::FitTexts() {
    // The one-line labels size themselves to their text. This platform's fonts
    // are wider than the designed ones, so where a line would run under the OK
    // button, the button and the box's right edge move out by as much. Each
    // fill starts again from the designed places.
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        Label[i]->adjustSize();
        if (Label[i]->geometry().intersects(QRect(0, cmdOK->y(), width(), cmdOK->height())))
            right = std::max(right, Label[i]->geometry().right());
    }
    const int gap = 8;
    const int shift = std::max(0, right + gap - TwipsToPixels(4560));
    cmdOK->move(TwipsToPixels(4560) + shift, cmdOK->y());
    // The information text takes the room gained, and grows downwards, moving
    // the link and the bottom edge with it, where it still needs more lines.
    const int infoWidth = TwipsToPixels(3975) + shift;
    const int grow = std::max(0, Label[3]->heightForWidth(infoWidth) - TwipsToPixels(600));
    Label[3]->resize(infoWidth, TwipsToPixels(600) + grow);
    Link->move(Link->x(), TwipsToPixels(2400) + grow);
    setFixedSize(TwipsToPixels(5520) + shift, TwipsToPixels(2940) + grow);
}

void frmAbout::ShowAbout(const QString& ControlName, int16_t IconRes) {
    Fill(ControlName, IconRes);
    // In the middle of the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    exec();
}

}  // namespace zvabout
