#include "app/mainwindow/progress/progressdialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/mainwindow/widgets/imagelists.h"
#include "app/store/errorlog.h"
#include "controls/twips.h"
#include "controls/widgets/zvpanel.h"
#include "platform/core/error.h"
#include "platform/core/messages.h"

namespace {

using zvcomctl::PixelsToTwips;
using zvcomctl::TwipsToPixels;

QRect Pixels(const ProgressDialogBase::Place& p) {
    return QRect(TwipsToPixels(p.left), TwipsToPixels(p.top), TwipsToPixels(p.width), TwipsToPixels(p.height));
}

// The main window's large pictures, by key.
QPixmap IconsPicture(const QString& key) {
    return modImageLists::imlIcons().Picture(key);
}

ProgressDialogBase::PictureProvider& DefaultProvider() {
    static ProgressDialogBase::PictureProvider provider = IconsPicture;
    return provider;
}

// Draws what ShownText gives: a label that keeps to one line (an item's
// name) shows what fits of its text; one that wraps (the running text, the
// description) shows its whole text over as many lines as it takes.
class FittedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override {
        const QString shown = ShownText(*this);
        if (!wordWrap() && shown == text()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(),
                              int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), palette(), isEnabled(),
                              shown, foregroundRole());
    }
};

QLabel* NewLabel(QWidget* parent, const QString& text, long left, long top) {
    auto* label = new FittedLabel(text, parent);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();
    return label;
}

// A wrapping label's text is shown whole up to this many lines; beyond
// them its path gives up its leading folders.
constexpr int kMostTextLines = 4;
constexpr QChar kZeroWidthSpace(0x200B);

// A path may wrap after each "/" (the break is invisible where the line
// goes on).
QString Breakable(QString text) {
    text.replace(QLatin1Char('/'), QString(QLatin1Char('/')) + kZeroWidthSpace);
    return text;
}

int WrappedHeight(const QFontMetrics& metrics, int width, const QString& shown) {
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown).height();
}

// The part of a text that may be shortened: a quoted path (the error log's,
// the document's), else the name after the text's first ": " (the file a
// running text names). Empty when the text is words only.
std::pair<qsizetype, qsizetype> PathPart(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    if (close > open + 1) return {open + 1, close};
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon >= 0) return {colon + 2, text.size()};
    return {0, 0};
}

// The text with the path part shortened to its last `keep` characters.
QString WithPathTail(const QString& text, std::pair<qsizetype, qsizetype> part, qsizetype keep) {
    const QString path = text.mid(part.first, part.second - part.first);
    return text.left(part.first) + QChar(0x2026) + path.right(keep) + text.mid(part.second);
}

// A wrapping label's text: whole, with its breaks after "/", while it takes
// at most kMostTextLines lines at the label's width; else its path keeps as
// much of its end as those lines hold. Words are never shortened.
QString WrappedText(const QLabel& label) {
    const QString text = label.text();
    const QString whole = Breakable(text);
    const int width = label.contentsRect().width();
    const QFontMetrics metrics(label.font());
    const int most = kMostTextLines * metrics.lineSpacing();
    if (width <= 0 || WrappedHeight(metrics, width, whole) <= most) return whole;
    const auto part = PathPart(text);
    if (part.second <= part.first) return whole;
    // The longest end of the path that keeps the text within its lines.
    qsizetype fits = 0, over = part.second - part.first;
    while (fits + 1 < over) {
        const qsizetype keep = (fits + over) / 2;
        if (WrappedHeight(metrics, width, Breakable(WithPathTail(text, part, keep))) <= most)
            fits = keep;
        else
            over = keep;
    }
    return Breakable(WithPathTail(text, part, fits));
}

// A separator line: an inset panel 30 twips high.
ZVPanel* NewSeparator(QWidget* parent, long left, long top, long width) {
    auto* line = new ZVPanel(parent);
    line->SetCaption(QString());
    line->SetStyle(zvcomctl::zvInset);
    line->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(30));
    return line;
}

// The decoration beside the step rows: a few pages hanging from a folder tree.
QPixmap DrawScanIllustration(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line(150, 170, 200), paper(245, 248, 255), ink(90, 110, 150);
    p.setPen(QPen(line, 2));
    // The drawing (about 80 by 90 pixels) stands in the middle of its place,
    // clear of the step texts beside it on either side.
    const int x0 = std::max(24, (size.width() - 80) / 2 + 12), y0 = std::max(14, (size.height() - 90) / 2 + 4),
              pitch = 24;
    p.drawLine(x0, y0 + 10, x0, y0 + 24 + 2 * pitch);
    for (int i = 0; i < 3; ++i) {
        const int y = y0 + 24 + i * pitch;
        p.drawLine(x0, y, x0 + 30 + i * 8, y);
        const QRectF page(x0 + 30 + i * 8, y - 12, 22, 26);
        QPainterPath path;
        path.moveTo(page.topLeft());
        path.lineTo(page.right() - 6, page.top());
        path.lineTo(page.right(), page.top() + 6);
        path.lineTo(page.bottomRight());
        path.lineTo(page.bottomLeft());
        path.closeSubpath();
        p.setPen(QPen(ink, 1.2));
        p.setBrush(paper);
        p.drawPath(path);
        for (int k = 0; k < 3; ++k)
            p.drawLine(QPointF(page.left() + 4, page.top() + 8 + k * 5),
                       QPointF(page.right() - 4, page.top() + 8 + k * 5));
        p.setPen(QPen(line, 2));
    }
    p.setBrush(QColor(240, 200, 90));
    p.setPen(QPen(QColor(170, 130, 40), 1.2));
    p.drawRoundedRect(QRectF(x0 - 12, y0 - 4, 26, 16), 2, 2);
    return pm;
}

}  // namespace

QString ShownText(const QLabel& label) {
    if (label.wordWrap() && label.textFormat() != Qt::RichText) return WrappedText(label);
    const QWidget* window = label.parentWidget();
    const QString text = label.text();
    if (!window || text.contains(QLatin1Char('\n')) || label.textFormat() == Qt::RichText) return text;
    // As wide a margin on the right as the dialog's labels keep on the left.
    const int room = window->width() - label.x() - TwipsToPixels(120);
    const QFontMetrics metrics(label.font());
    if (room <= 0 || metrics.horizontalAdvance(text) <= room) return text;
    // A path gives up its leading folders first, so the words around it and
    // its file name stay.
    const auto part = PathPart(text);
    if (part.second > part.first) {
        const QString before = text.left(part.first), after = text.mid(part.second);
        const QString path = text.mid(part.first, part.second - part.first);
        const int left = room - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
        const QString name = QChar(0x2026) + path.mid(path.lastIndexOf(QLatin1Char('/')));
        if (left >= metrics.horizontalAdvance(name))
            return before + metrics.elidedText(path, Qt::ElideLeft, left) + after;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, room);
}

void ProgressDialogBase::SetDefaultPictureProvider(PictureProvider provider) {
    DefaultProvider() = provider ? std::move(provider) : PictureProvider(IconsPicture);
}

ProgressDialogBase::Geometry ProgressDialogBase::DocumentationGeometry() {
    Geometry g;
    g.bCancelKey = false;
    g.headerBand = {0, 0, 7200, 555};
    g.image2 = {4020, 540, 3180, 2265};
    g.upperLine = {0, 2790, 7200, 30};
    g.progressDescription = {120, 2940, 0, 0};
    g.progressBar = {120, 3180, 5535, 315};
    g.funcButton = {5820, 3180, 975, 315};
    g.lowerLine = {0, 3660, 7200, 30};
    g.illustration = {120, 3840, 480, 480};
    g.description = {900, 3840, 5895, 495};
    return g;
}

QPixmap ProgressDialogBase::CheckmarkPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 140, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return pm;
}

ProgressDialogBase::ProgressDialogBase(const Layout& layout, QWidget* parent)
    : QDialog(parent), layout_(layout), provider_(DefaultProvider()) {
    setObjectName(layout.sWindowName);
    const Geometry& g = layout.geometry;
    if (g.bSizable) {
        // A window of its own in the task bar, with minimise and maximise
        // boxes; resizing it moves nothing.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    } else {
        // A fixed tool window: no minimise or maximise box, not in the task bar.
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint);
    }
    setWindowTitle(layout.sCaption);
    SetClientSize(TwipsToPixels(g.clientWidth), TwipsToPixels(g.clientHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // The header band in the workspace colour, with the header text and icon.
    ZVPanel3 = new ZVPanel(this);
    ZVPanel3->SetCaption(QString());
    ZVPanel3->SetBackColor(zvcomctl::kSysAppWorkspace);
    ZVPanel3->setGeometry(Pixels(g.headerBand));
    lblHeader = NewLabel(ZVPanel3, layout.sCaption, 780, 120);
    QFont headerFont = lblHeader->font();
    headerFont.setPointSizeF(13.5);
    lblHeader->setFont(headerFont);
    QPalette headerPal = lblHeader->palette();
    headerPal.setColor(QPalette::WindowText, Qt::white);
    lblHeader->setPalette(headerPal);
    // Callers put their own header text in; the label spans the band so a
    // longer one is not cut at the design text's width.
    lblHeader->resize(TwipsToPixels(g.clientWidth) - TwipsToPixels(780) - 4, lblHeader->sizeHint().height());
    Image1 = new QLabel(ZVPanel3);
    Image1->setGeometry(TwipsToPixels(120), TwipsToPixels(60), TwipsToPixels(480), TwipsToPixels(480));
    Image1->setPixmap(PhasePicture(layout.sHeaderPicture, false));

    Image2 = new QLabel(this);
    Image2->setGeometry(Pixels(g.image2));
    Image2->setPixmap(DrawScanIllustration(Image2->size()));
    // A picture lies under the window's controls: where it reaches into the
    // header band, the band's edge is drawn over it.
    Image2->lower();

    for (int i = 0; i < layout.stepTexts.size(); ++i) {
        const int place = size_t(i) < layout.rowPlaces.size() ? layout.rowPlaces[size_t(i)] : i;
        const long top = g.firstRowTop + place * g.rowPitch;
        auto* mark = new QLabel(this);
        mark->setGeometry(TwipsToPixels(g.markLeft), TwipsToPixels(top), TwipsToPixels(240),
                          TwipsToPixels(240));
        imgNewProjImg.push_back(mark);
        lblNewProjCheck.push_back(NewLabel(this, layout.stepTexts[i], g.textLeft, top));
    }

    ZVPanel1 = NewSeparator(this, g.upperLine.left, g.upperLine.top, g.upperLine.width);
    const long descLeft = g.progressDescription.left, descTop = g.progressDescription.top;
    lblProgressDescription = NewLabel(this, layout.sProgressDescription, descLeft, descTop);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(Pixels(g.progressBar));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    // The scan's folder and file lines take the running text's and the
    // bar's rows.
    lblSearchIn = NewLabel(this, QStringLiteral("Searching in:"), descLeft, descTop);
    lblSearchInFolder = NewLabel(this, QStringLiteral("Foldername"), descLeft + 1200, descTop);
    lblFile = NewLabel(this, QStringLiteral("Found file:"), descLeft, g.progressBar.top);
    lblFileName = NewLabel(this, QStringLiteral("Foldername"), descLeft + 1200, g.progressBar.top);
    for (QLabel* l : {lblSearchIn, lblSearchInFolder, lblFile, lblFileName}) l->hide();

    cmdFunc = new QPushButton(QStringLiteral("OK"), this);
    cmdFunc->setGeometry(Pixels(g.funcButton));
    cmdFunc->setDefault(true);
    connect(cmdFunc, &QPushButton::clicked, this, [this] { cmdFunc_Click(); });

    ZVPanel2 = NewSeparator(this, g.lowerLine.left, g.lowerLine.top, g.lowerLine.width);
    imgIllustration = new QLabel(this);
    imgIllustration->setGeometry(Pixels(g.illustration));
    lbldescr = new FittedLabel(layout.sDescription, this);
    lbldescr->setGeometry(Pixels(g.description));
    lbldescr->setWordWrap(true);
    lbldescr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblProgressDescription->setWordWrap(true);
    lblProgressDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLineHeight_ = lblProgressDescription->height();
    descrHeight_ = lbldescr->height();

    FitStepRows();
    FitTexts();

    const std::pair<QObject*, const char*> named[] = {{Timer1, "Timer1"},
                                                      {ZVPanel3, "ZVPanel3"},
                                                      {lblHeader, "lblHeader"},
                                                      {Image1, "Image1"},
                                                      {Image2, "Image2"},
                                                      {ZVPanel1, "ZVPanel1"},
                                                      {lblProgressDescription, "lblProgressDescription"},
                                                      {ProgressBar, "ProgressBar"},
                                                      {lblSearchIn, "lblSearchIn"},
                                                      {lblSearchInFolder, "lblSearchInFolder"},
                                                      {lblFile, "lblFile"},
                                                      {lblFileName, "lblFileName"},
                                                      {cmdFunc, "cmdFunc"},
                                                      {ZVPanel2, "ZVPanel2"},
                                                      {imgIllustration, "imgIllustration"},
                                                      {lbldescr, "lbldescr"}};
    for (const auto& [object, name] : named) object->setObjectName(QLatin1String(name));
    for (size_t i = 0; i < imgNewProjImg.size(); ++i) {
        imgNewProjImg[i]->setObjectName(QStringLiteral("imgNewProjImg%1").arg(i));
        lblNewProjCheck[i]->setObjectName(QStringLiteral("lblNewProjCheck%1").arg(i));
    }

    Form_Load();
}

ProgressDialogBase::~ProgressDialogBase() = default;

void ProgressDialogBase::FitStepRows() {
    // Rows beyond five push what lies below them down by the row pitch; the
    // picture beside the rows grows with them.
    const Geometry& g = layout_.geometry;
    const int rows = int(lblNewProjCheck.size());
    const int dy = TwipsToPixels(std::max(0, rows - g.designedRows) * g.rowPitch);
    if (dy > 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ZVPanel1, lblProgressDescription, ProgressBar, lblSearchIn, lblSearchInFolder, lblFile,
                 lblFileName, cmdFunc, ZVPanel2, imgIllustration, lbldescr})
            w->move(w->x(), w->y() + dy);
        SetClientSize(width(), height() + dy);
        Image2->resize(Image2->width(), Image2->height() + dy);
        Image2->setAlignment(Qt::AlignCenter);
    }
    // A row text wider than the dialog widens it, and the lines, the bar and
    // the texts that span it, with the OK button kept at the right.
    int right = 0;
    for (const QLabel* text : lblNewProjCheck) right = std::max(right, text->geometry().right());
    const int dx = right + 16 - width();
    if (dx > 0) {
        SetClientSize(width() + dx, height());
        for (QWidget* w :
             std::initializer_list<QWidget*>{ZVPanel1, ZVPanel2, ZVPanel3, ProgressBar, lbldescr, lblHeader})
            w->resize(w->width() + dx, w->height());
        cmdFunc->move(cmdFunc->x() + dx, cmdFunc->y());
    }
}

void ProgressDialogBase::MoveBelow(int y, int dy) {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->y() > y) w->move(w->x(), w->y() + dy);
    for (CAnimate* a : {illustration_.get(), stepAnimation_.get()})
        if (a && a->Top() > y) a->SetTop(a->Top() + dy);
}

void ProgressDialogBase::FitTexts() {
    // The running text spans to the button's right edge, as the bar and
    // button below it do.
    lblProgressDescription->resize(cmdFunc->geometry().right() + 1 - lblProgressDescription->x(),
                                   lblProgressDescription->height());
    const auto needed = [](const QLabel& label) {
        return WrappedHeight(QFontMetrics(label.font()), label.contentsRect().width(), ShownText(label));
    };
    int textGrown = std::max(
        0, (lblProgressDescription->isHidden() ? 0 : needed(*lblProgressDescription)) - textLineHeight_);
    int descrGrown = std::max(0, needed(*lbldescr) - descrHeight_);
    if (bStillScanning_) {
        textGrown = std::max(textGrown, textGrown_);
        descrGrown = std::max(descrGrown, descrGrown_);
    }
    const int dy = textGrown - textGrown_;
    if (dy != 0) MoveBelow(lblProgressDescription->y(), dy);
    lblProgressDescription->resize(lblProgressDescription->width(), textLineHeight_ + textGrown);
    lbldescr->resize(lbldescr->width(), descrHeight_ + descrGrown);
    const int grow = dy + descrGrown - descrGrown_;
    textGrown_ = textGrown;
    descrGrown_ = descrGrown;
    if (grow != 0) SetClientSize(width(), height() + grow);
}

void ProgressDialogBase::SetClientSize(int w, int h) {
    if (layout_.geometry.bSizable)
        resize(w, h);
    else
        setFixedSize(w, h);
}

void ProgressDialogBase::keyPressEvent(QKeyEvent* event) {
    // A form without a cancel key: Esc does nothing, as any other key.
    if (!layout_.geometry.bCancelKey && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::unique_ptr<CAnimate> ProgressDialogBase::NewAnimation(long leftTwips, long topTwips, long lResourceID) {
    auto anim = std::make_unique<CAnimate>();
    anim->SetParent(this);
    anim->SetLeft(TwipsToPixels(leftTwips));
    anim->SetTop(TwipsToPixels(topTwips));
    anim->SetAutoPlay(true);
    anim->SetCenter(false);
    anim->SetTransparent(true);
    anim->SetResourceID(lResourceID);
    return anim;
}

void ProgressDialogBase::Form_Load() {
    try {
        zvcomctl::CentreOnScreen(*this);
        const Geometry& g = layout_.geometry;
        illustration_ = NewAnimation(g.illustration.left, g.illustration.top, lAviID_);
        stepAnimation_ = NewAnimation(g.markLeft, g.firstRowTop, lProgressAviID_);
        update();
    } catch (const std::exception& e) {
        modMain::LogError(layout_.sWindowName.toStdString(), "Form_Load", e);
    }
    if (!illustration_) illustration_ = std::make_unique<CAnimate>();
    if (!stepAnimation_) stepAnimation_ = std::make_unique<CAnimate>();
}

void ProgressDialogBase::SetAviID(long lAviID) {
    try {
        lAviID_ = lAviID;
        illustration_ = std::make_unique<CAnimate>();
        update();
    } catch (const std::exception& e) {
        modMain::LogError(layout_.sWindowName.toStdString(), "AviID", e);
    }
}

void ProgressDialogBase::SetProgressAviID(long lAviID) {
    try {
        lProgressAviID_ = lAviID;
        stepAnimation_ = NewAnimation(lProgressLeft_, lProgressTop_, lAviID);
        update();
    } catch (const std::exception& e) {
        modMain::LogError(layout_.sWindowName.toStdString(), "ProgressAviID", e);
    }
}

QPixmap ProgressDialogBase::PhasePicture(const QString& key, bool bRequired) const {
    if (key.isEmpty() || !provider_) return {};
    QPixmap pm = provider_(key);
    // A key missing from the picture list is a fault of the run's own
    // statements: the image list raises it as Windows image lists do.
    if (pm.isNull() && bRequired) throw zv::Error(zv::err::kElementNotFound, "Element not found");
    return pm;
}

QLabel* ProgressDialogBase::StepMark(int step) const {
    if (step < 0 || step >= int(imgNewProjImg.size()))
        throw zv::Error(zv::err::kControlArrayElementMissing, "Control array element '" + std::to_string(step) + "' doesn't exist");
    return imgNewProjImg[size_t(step)];
}

void ProgressDialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The run starts once the dialog has shown, never while the caller still
    // prepares it, so the timer counts from the first show.
    if (!bTimerStarted_) {
        bTimerStarted_ = true;
        Timer1->start();
    }
}

bool ProgressDialogBase::LaunchModal() {
    try {
        // The timer starts the run once per object: a dialog shown again would
        // wait for a run that never comes and refuse to close for good.
        if (bTimerStarted_)
            throw zv::Error(zv::err::kInvalidProcedureCall,
                            "This progress dialog has been shown already; open a new one.");
        PlaceStepAnimation(0);
        // Closing is refused from the moment the dialog shows, whatever the
        // caller prepared.
        bStillScanning_ = true;
        cmdFunc->setEnabled(false);
        bOK_ = false;
        exec();
        return bOK_;
    } catch (const std::exception& e) {
        bStillScanning_ = false;
        modMain::LogError(layout_.sWindowName.toStdString(), "Launch", e);
        return false;
    }
}

void ProgressDialogBase::SetHeaderText(const QString& text) {
    lblHeader->setText(text);
}

void ProgressDialogBase::Timer1_Timer() {
    Timer1->stop();
    bStillScanning_ = true;
    cmdFunc->setEnabled(false);
    bool ok = false, failed = false;
    std::string busy;
    try {
        // A false result comes from a run that has already told the user why
        // it stopped; a second box would only repeat it.
        ok = RunWork();
    } catch (const std::exception& e) {
        if (zv::IsFileInUse(e)) {
            // Kept from the project file before the run could begin: told
            // in the run's own words for it, once.
            busy = RunBusyText(zv::ErrorDescription(e));
            modMain::LogError(layout_.sWindowName.toStdString(), RunProcedureName().toStdString(), e, busy);
        } else {
            modMain::LogError(layout_.sWindowName.toStdString(), RunProcedureName().toStdString(), e);
        }
        failed = true;
    } catch (...) {
        modMain::LogError(layout_.sWindowName.toStdString(), RunProcedureName().toStdString(), 0,
                          "Unknown error.");
        failed = true;
    }
    if (failed) {
        SetProgressDescription(busy.empty() ? RunFailedText() : busy);
        SetDescription(busy.empty() ? RunFailedText() : busy);
    }
    if (!ok || bStillScanning_) EndClosable();
}

std::string ProgressDialogBase::RunFailedText() const {
    return "The run was stopped; " + modMain::SendToErrorLog("", " tells why") + ".";
}

std::string ProgressDialogBase::RunBusyText(const std::string& why) const {
    return "The run was stopped: " + why + ". The project is as it was.";
}

void ProgressDialogBase::EndClosable() {
    stepAnimation_->AniStop();
    stepAnimation_->SetVisible(false);
    illustration_->AniStop();
    illustration_->SetVisible(false);
    bStillScanning_ = false;
    // The end texts, fitted exactly.
    FitChangedLabels();
    FitTexts();
    cmdFunc->setEnabled(true);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void ProgressDialogBase::cmdFunc_Click() {
    if (bStillScanning_) return;
    bOK_ = true;
    accept();
}

void ProgressDialogBase::done(int result) {
    if (bStillScanning_) {
        zv::ShowMessage(layout_.sRefusalText.toStdString(), zv::MsgIcon::Information, zv::MsgButtons::Ok,
                        layout_.sRefusalCaption.toStdString());
        return;
    }
    if (result != QDialog::Accepted) bOK_ = false;
    QDialog::done(result);
}

// --- the progress surface ---------------------------------------------------

void ProgressDialogBase::SetProgressMax(double max) {
    dMax_ = max;
    // The bar counts in whole steps and needs a positive range.
    ProgressBar->setMaximum(std::max(1, int(std::min(max, 2.0e9))));
    ProgressBar->setValue(std::clamp(int(std::min(dValue_, 2.0e9)), 0, ProgressBar->maximum()));
}

void ProgressDialogBase::SetProgressValue(double value) {
    dValue_ = value;
    ProgressBar->setValue(std::clamp(int(std::clamp(value, 0.0, 2.0e9)), 0, ProgressBar->maximum()));
}

void ProgressDialogBase::SetProgressVisible(bool visible) {
    ProgressBar->setVisible(visible);
}

void ProgressDialogBase::SetProgressDescription(const std::string& text) {
    lblProgressDescription->setText(QString::fromStdString(text));
    TextChanged(lblProgressDescription);
}

void ProgressDialogBase::SetProgressDescriptionVisible(bool visible) {
    lblProgressDescription->setVisible(visible);
    TextChanged(lblProgressDescription);
}

void ProgressDialogBase::SetDescription(const std::string& text) {
    lbldescr->setText(QString::fromStdString(text));
    TextChanged(lbldescr);
}

void ProgressDialogBase::SetItemTextsVisible(bool visible) {
    for (QLabel* l : {lblSearchIn, lblSearchInFolder, lblFile, lblFileName}) l->setVisible(visible);
}

void ProgressDialogBase::SetItemGroup(const std::string& folder) {
    lblSearchInFolder->setText(QString::fromStdString(folder));
    TextChanged(lblSearchInFolder);
}

void ProgressDialogBase::SetCurrentItem(const std::string& name) {
    lblFileName->setText(QString::fromStdString(name));
    TextChanged(lblFileName);
}

namespace {
constexpr qint64 kDrawEveryMs = 30;
}

void ProgressDialogBase::TextChanged(QLabel* label) {
    if (std::find(changed_.begin(), changed_.end(), label) == changed_.end()) changed_.push_back(label);
    // Once the run has ended no Yield comes to fit a text that waits.
    if (!bStillScanning_ || !drawn_.isValid() || drawn_.elapsed() >= kDrawEveryMs) FitChangedLabels();
}

void ProgressDialogBase::FitChangedLabels() {
    if (changed_.empty()) return;
    bool bWrapped = false;
    for (QLabel* label : changed_) {
        if (label->wordWrap())
            bWrapped = true;
        else
            label->adjustSize();
    }
    if (bWrapped) FitTexts();
    for (QLabel* label : changed_) {
        // What a shortened text leaves out stays at hand.
        const bool bWhole = QString(ShownText(*label)).remove(kZeroWidthSpace) == label->text();
        label->setToolTip(bWhole ? QString() : label->text());
    }
    changed_.clear();
}

void ProgressDialogBase::SetStepText(int step, const std::string& text) {
    StepMark(step);  // checks the row exists
    QLabel* label = lblNewProjCheck[size_t(step)];
    label->setText(QString::fromStdString(text));
    label->adjustSize();
}

void ProgressDialogBase::PlaceStepAnimation(int step) {
    const QLabel* mark = StepMark(step);
    lProgressLeft_ = PixelsToTwips(mark->x());
    lProgressTop_ = PixelsToTwips(mark->y());
    SetProgressAviID(CAnimate::kWorkingClip);
}

void ProgressDialogBase::BeginStep(int step, const std::string& phasePicture) {
    PlaceStepAnimation(step);
    if (!phasePicture.empty())
        imgIllustration->setPixmap(PhasePicture(QString::fromStdString(phasePicture), true));
}

void ProgressDialogBase::EndStep(int step) {
    FitChangedLabels();
    StepMark(step)->setPixmap(CheckmarkPicture());
}

void ProgressDialogBase::FinishRun() {
    FitChangedLabels();
    // Closable first: a missing picture must not keep the dialog open.
    EndClosable();
    imgIllustration->setPixmap(PhasePicture(QStringLiteral("FINISHED"), true));
}

void ProgressDialogBase::Yield() {
    if (drawn_.isValid() && drawn_.elapsed() < kDrawEveryMs) return;
    FitChangedLabels();
    QCoreApplication::processEvents();
    drawn_.start();
}
