#include "app/mainwindow/dialogs/frmJetNotInstalled.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/mainwindow/widgets/shellopen.h"
#include "controls/twips.h"
#include "app/store/modDBFunctions.h"

using zvcomctl::TwipsToPixels;

namespace {

// A link in the look of the program's hyperlink labels: blue, red under the
// mouse; a click opens the address and the window stays as it is.
QLabel* LinkLabel(QWidget* parent, const QString& caption, const QUrl& url) {
    auto* l = new QLabel(parent);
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

QLabel* TextLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

QString frmJetNotInstalled::SupportAddress() {
    return QStringLiteral("support@zorvik.com");
}

frmJetNotInstalled::frmJetNotInstalled(QWidget* parent) : QDialog(parent) {
    // On Linux the engine is built in; what fails is the template database
    // beside the program, so the window speaks of the database engine.
    setWindowTitle(QStringLiteral("Database Engine Not Installed"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/pics/app/enginemissing.png")));

    // The places follow the designed layout (picture left, texts right, OK at
    // the bottom right); a grid keeps them, so longer texts in this platform's
    // fonts wrap instead of being cut.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(TwipsToPixels(240), TwipsToPixels(180), TwipsToPixels(225), TwipsToPixels(180));
    grid->setHorizontalSpacing(TwipsToPixels(240));
    grid->setVerticalSpacing(TwipsToPixels(120));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pics/app/enginemissing.png")));
    Image1->setFixedSize(TwipsToPixels(480), TwipsToPixels(480));
    grid->addWidget(Image1, 0, 0, Qt::AlignTop);

    Label1 = TextLabel(this, {});
    Label1->setWordWrap(true);
    grid->addWidget(Label1, 0, 1);

    // Which file failed, so the user (or support) can see what to repair.
    lblDetail = TextLabel(this, QStringLiteral("The empty project database \"%1\" could not be opened.")
                                    .arg(QString::fromStdString(modDBFunctions::TemplateDatabasePath())));
    lblDetail->setWordWrap(true);
    lblDetail->setStyleSheet(QStringLiteral("color: #606060"));
    grid->addWidget(lblDetail, 1, 1);

    Label2 = TextLabel(this, QStringLiteral("Please click the link below to:"));
    grid->addWidget(Label2, 2, 1);
    ZVLabel1 = LinkLabel(this, QStringLiteral("Read how to repair the database engine."),
                         modShell::HelpUrl(QStringLiteral("engine")));
    grid->addWidget(ZVLabel1, 3, 1);
    Label3 = TextLabel(this, QStringLiteral("If you keep having problems please contact us at:"));
    Label3->setWordWrap(true);
    grid->addWidget(Label3, 4, 1);
    ZVLabel2 = LinkLabel(this, SupportAddress(), QUrl(QStringLiteral("mailto:") + SupportAddress()));
    grid->addWidget(ZVLabel2, 5, 1);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setMinimumWidth(TwipsToPixels(795));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(Command1, 6, 1, Qt::AlignRight);

    // The designed width; the height follows the texts.
    const int width = TwipsToPixels(5460) + TwipsToPixels(1200);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    Label1->setFixedWidth(width - TwipsToPixels(240 + 225 + 480 + 240));
    lblDetail->setFixedWidth(Label1->width());
    Label3->setFixedWidth(Label1->width());
    Form_Load();
}

void frmJetNotInstalled::Form_Load() {
    Label1->setText(QStringLiteral(
        "Zorvik Quillmark has detected that the database engine is not installed on this system.\n"
        "\n"
        "In order for Zorvik Quillmark to function the database engine must be installed."));
    adjustSize();
    zvcomctl::CentreOnScreen(*this);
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
