#include "picker/aboutbox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace ZVAdvDlg {

const LibraryVersion& ThisLibraryVersion() {
    static const LibraryVersion version;
    return version;
}

QString HomePageAddress() { return QStringLiteral("https://www.zorvik.com/"); }

AboutTexts ComposeAboutTexts(const QString& controlName, const LibraryVersion& v) {
    AboutTexts t;
    t.Caption = QStringLiteral("About ") + controlName;
    t.ProductName = QStringLiteral("Zorvik ") + controlName.mid(2) + QStringLiteral(" Control");
    t.Title = t.ProductName + QStringLiteral(" - Version ") + QString::number(v.Major) + '.' +
              QString::number(v.Minor);
    t.Build = QStringLiteral("Build ") + QString::number(v.Major) + '.' + QString::number(v.Minor) +
              '.' + QString::number(v.Revision);
    t.Copyright = v.LegalCopyright;
    t.Info = QStringLiteral("For more information about ") + t.ProductName +
             QStringLiteral(" and other fine products, visit our home page on the Internet.");
    return t;
}

namespace {

constexpr int Px(int twips) { return twips / 15; }

QLabel* TextLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);  // an ampersand shows as it is
    l->setGeometry(Px(left), Px(top), Px(width), Px(height));
    return l;
}

// The designed picture: a white speech balloon with a blue letter i.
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

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Px(5520), Px(2940));

    picControl = new QLabel(this);
    picControl->setPixmap(InformationPicture());
    picControl->setGeometry(Px(240), Px(360), 32, 32);

    Label[0] = TextLabel(this, QStringLiteral("Control Name"), 960, 300, 3500, 195);
    Label[1] = TextLabel(this, QStringLiteral("Version X.X"), 960, 570, 3500, 195);
    Label[2] = TextLabel(this, QStringLiteral("Copyright"), 960, 840, 4200, 195);
    Label[3] = TextLabel(this,
                         QStringLiteral("For more information about our controls and other fine "
                                        "products, visit our home page on the Internet:"),
                         960, 1680, 3975, 600);
    Label[3]->setWordWrap(true);

    auto* line = new QFrame(this);  // the etched separator
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Px(960), Px(1440) - 1, Px(5175) - Px(960), 3);

    // A click opens the maker's page in the default browser; the box stays.
    Link = new QLabel(this);
    Link->setGeometry(Px(1920) - 40, Px(2400), Px(1575) + 80, Px(255) + 2);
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
    cmdOK->setGeometry(Px(4560), Px(240), Px(750), Px(315) + 4);
    cmdOK->setDefault(true);  // Enter; Esc closes through QDialog::reject
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::Fill(const QString& ControlName, int IconRes) {
    const AboutTexts t = ComposeAboutTexts(ControlName);
    setWindowTitle(t.Caption);
    Label[0]->setText(t.Title);
    Label[1]->setText(t.Build);
    Label[2]->setText(t.Copyright);
    (void)IconRes;  // the library carries no icons: the designed picture stays
    Label[3]->setText(t.Info);
    FitTexts();
}

void frmAbout::FitTexts() {
    // The one-line labels size themselves to their text. This platform's
    // fonts are wider than the designed ones, so where a line would run under
    // the OK button, the button and the box's right edge move out by as much.
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        Label[i]->adjustSize();
        if (Label[i]->geometry().intersects(
                QRect(0, cmdOK->y(), width(), cmdOK->height())))
            right = std::max(right, Label[i]->geometry().right());
    }
    const int gap = 8;
    const int shift = right + gap - cmdOK->x();
    if (shift > 0) {
        setFixedSize(Px(5520) + shift, height());
        cmdOK->move(Px(4560) + shift, cmdOK->y());
    }
}

}  // namespace ZVAdvDlg
