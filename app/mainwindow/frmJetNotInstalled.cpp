#include "app/mainwindow/frmJetNotInstalled.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/mainwindow/shellopen.h"
#include "app/mainwindow/twips.h"
#include "app/store/modDBFunctions.h"

using modTwips::Px;
using modTwips::Rect;

namespace {

// A link in the look of the program's hyperlink labels: blue, red under the
// mouse; a click opens the address and the window stays as it is.
QLabel* LinkLabel(QWidget* parent, const QString& caption, const QUrl& url, QRect place) {
    auto* l = new QLabel(parent);
    l->setGeometry(place);
    l->setTextFormat(Qt::RichText);
    l->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:none\">%2</a>")
                   .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), caption.toHtmlEscaped()));
    l->setOpenExternalLinks(false);
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(url.toString());
    QObject::connect(l, &QLabel::linkActivated, l, [url](const QString&) { modShell::OpenUrl(url); });
    QObject::connect(l, &QLabel::linkHovered, l, [l, caption, url](const QString& link) {
        const char* colour = link.isEmpty() ? "#0000ff" : "#ff0000";
        l->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                       .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), QLatin1String(colour),
                            caption.toHtmlEscaped()));
    });
    return l;
}

QLabel* TextLabel(QWidget* parent, const QString& text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(place);
    return l;
}

}  // namespace

QString frmJetNotInstalled::SupportAddress() { return QStringLiteral("support@zorvik.com"); }

frmJetNotInstalled::frmJetNotInstalled(QWidget* parent) : QDialog(parent) {
    // On Linux the engine is built in; what fails is the template database
    // beside the program, so the window speaks of the database engine.
    setWindowTitle(QStringLiteral("Database Engine Not Installed"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/pics/app/enginemissing.png")));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pics/app/enginemissing.png")));
    Image1->setGeometry(Rect(240, 180, 480, 480));

    Label1 = TextLabel(this, {}, Rect(960, 180, 4275, 1155));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Which file failed, so the user (or support) can see what to repair.
    lblDetail = TextLabel(this, {}, Rect(960, 1380, 4275, 420));
    lblDetail->setWordWrap(true);
    lblDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDetail->setStyleSheet(QStringLiteral("color: #606060"));
    lblDetail->setText(QStringLiteral("The empty project database \"%1\" could not be opened.")
                           .arg(QString::fromStdString(modDBFunctions::TemplateDatabasePath())));

    const int shift = Px(480);  // everything below the detail moves down by its height
    Label2 = TextLabel(this, QStringLiteral("Please click the link below to:"),
                       Rect(960, 1440, 4275, 195).translated(0, shift));
    ZVLabel1 = LinkLabel(this, QStringLiteral("Read how to repair the database engine."),
                         modShell::HelpUrl(QStringLiteral("engine")),
                         Rect(960, 1740, 4275, 195).translated(0, shift));
    Label3 = TextLabel(this, QStringLiteral("If you keep having problems please contact us at:"),
                       Rect(960, 2220, 4275, 195).translated(0, shift));
    ZVLabel2 = LinkLabel(this, SupportAddress(), QUrl(QStringLiteral("mailto:") + SupportAddress()),
                         Rect(960, 2460, 2235, 255).translated(0, shift));

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(Rect(4440, 2700, 795, 255).translated(0, shift).adjusted(0, 0, 0, 4));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(Px(5460), Px(3045) + shift);
    Form_Load();
}

void frmJetNotInstalled::Form_Load() {
    modTwips::CentreOnScreen(*this);
    Label1->setText(QStringLiteral(
        "Zorvik Quillmark has detected that the database engine is not installed on this system.\n"
        "\n"
        "In order for Zorvik Quillmark to function the database engine must be installed."));
}

void frmJetNotInstalled::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button: Escape does nothing (the close box still closes).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmJetNotInstalled::Launch() {
    frmJetNotInstalled window;
    window.exec();
}
