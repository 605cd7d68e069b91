#include "app/mainwindow/dialogs/frmJetNotInstalled.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "controls/twips.h"
#include "controls/widgets/zvlabel.h"

using zvcomctl::TwipsToPixels;

namespace {

// The links: blue, red under the pointer; a click is the label's own and
// opens its address, the window stays as it is.
ZVLabel* LinkLabel(QWidget* parent, const QString& name, const QString& caption, const QString& url) {
    auto* l = new ZVLabel(parent);
    l->setObjectName(name);
    l->SetCaption(caption);
    l->SetURL(url);
    l->SetForeColor(0xFF0000);
    l->SetHoverForeColor(0x0000FF);
    l->SetAutoSize(true);
    l->setFixedSize(l->size());
    return l;
}

QLabel* TextLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

QString frmJetNotInstalled::DownloadUrl() {
    return QStringLiteral("https://www.sqlite.org/download.html");
}

QString frmJetNotInstalled::SupportAddress() {
    return QStringLiteral("support@zorvik.com");
}

frmJetNotInstalled::frmJetNotInstalled(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmJetNotInstalled"));
    // The program's database engine is SQLite.
    setWindowTitle(QStringLiteral("SQLite Not Installed"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/pics/app/enginemissing.png")));

    // Picture left, texts and links right, OK at the bottom right; a grid
    // keeps the places, so the texts wrap in this platform's fonts instead
    // of being cut.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(TwipsToPixels(240), TwipsToPixels(180), TwipsToPixels(225), TwipsToPixels(180));
    grid->setHorizontalSpacing(TwipsToPixels(240));
    grid->setVerticalSpacing(TwipsToPixels(90));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pics/app/enginemissing.png")));
    Image1->setFixedSize(TwipsToPixels(480), TwipsToPixels(480));
    grid->addWidget(Image1, 0, 0, Qt::AlignTop);

    Label1 = TextLabel(this, QStringLiteral("Label1"), {});
    Label1->setWordWrap(true);
    grid->addWidget(Label1, 0, 1);
    Label2 = TextLabel(this, QStringLiteral("Label2"), QStringLiteral("Please click the link below to:"));
    grid->addWidget(Label2, 1, 1);
    ZVLabel1 = LinkLabel(this, QStringLiteral("ZVLabel1"), QStringLiteral("Download SQLite."), DownloadUrl());
    grid->addWidget(ZVLabel1, 2, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(3, TwipsToPixels(60));
    Label3 = TextLabel(this, QStringLiteral("Label3"),
                       QStringLiteral("If you keep having problems please contact us at:"));
    grid->addWidget(Label3, 4, 1);
    ZVLabel2 = LinkLabel(this, QStringLiteral("ZVLabel2"), SupportAddress(),
                         QStringLiteral("mailto:") + SupportAddress());
    grid->addWidget(ZVLabel2, 5, 1, Qt::AlignLeft);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumWidth(TwipsToPixels(795));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(Command1, 6, 1, Qt::AlignRight);
    // The window opens with the focus on OK, so Enter closes it; a link that
    // had the focus would take Enter as a click.
    setTabOrder(Command1, ZVLabel1);
    setTabOrder(ZVLabel1, ZVLabel2);
    Command1->setFocus();

    // The designed size where the texts fit in it. The message wraps in the
    // designed column, which widens only as far as the one-line texts need
    // in this platform's fonts (wider than the designed ones); the height
    // follows the texts.
    const int textWidth = std::max({TwipsToPixels(5460 - (240 + 225 + 480 + 240)), Label2->sizeHint().width(),
                                    Label3->sizeHint().width()});
    grid->setSizeConstraint(QLayout::SetFixedSize);
    Label1->setFixedWidth(textWidth);
    Form_Load();
}

void frmJetNotInstalled::Form_Load() {
    Label1->setText(QStringLiteral(
        "Zorvik Quillmark has detected that SQLite is not installed on this system.\n"
        "\n"
        "In order for Zorvik Quillmark to function the SQLite database engine must be installed."));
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
