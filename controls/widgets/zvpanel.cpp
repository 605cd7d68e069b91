/*
 * Implements the panel: each setter stores a field, asks for a repaint and emits PropertyChanged
 * with the property's name, while InitProperties, ReadProperties and WriteProperties set, load and
 * save the same fields against a property bag, with defaults taken from the ambient properties.
 * paintEvent fills the background with BackColor, gathers the other fields into a PanelLook and
 * hands it to PaintPanel, which draws the caption and the one-pixel edge. The mouse overrides turn
 * Qt events into MouseDown, MouseMove and MouseUp with button and shift codes, plus Click and
 * DblClick. The caption follows the object name until captionSet_ is set by SetCaption or
 * ReadProperties.
 */
#include "controls/widgets/zvpanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/aboutbox.h"

using namespace zvcomctl;

namespace zvcomctl {

void PaintPanel(QPainter& p, const QSize& size, const PanelLook& look) {
    const int w = size.width();
    const int h = size.height();
    // The caption: one line, vertically centred, clipped one pixel inside the
    // edge; a panel two pixels high has no room and shows none.
    const QRect text(1, 1, w - 2, h - 2);
    // The text box is w - 2 by h - 2, so a panel needs at least 3 × 3 pixels to show a caption;
    // save and restore keep the clip, font and pen from reaching the edge lines drawn below.
    if (!look.Caption.isEmpty() && text.width() > 0 && text.height() > 0) {
        p.save();
        p.setClipRect(text);
        p.setFont(look.Font);
        p.setPen(look.ForeColor);
        p.drawText(text, int(look.TextAlign | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   look.Caption);
        p.restore();
    }
    // The edge lines use w - 1 and h - 1; for a 10 × 5 panel they are the rows y = 0 and y = 4 and
    // the columns x = 0 and x = 9, all one pixel thick.
    if (w <= 0 || h <= 0) return;
    // A single line on each side: raised is light above and left, shadow below
    // and right; sunken the other way round. The bottom and right lines are
    // drawn last and own the corners they share.
    const QColor topLeft = look.Raised ? look.Highlight : look.Shadow;
    const QColor bottomRight = look.Raised ? look.Shadow : look.Highlight;
    p.fillRect(0, 0, w, 1, topLeft);
    p.fillRect(0, 0, 1, h, topLeft);
    p.fillRect(0, h - 1, w, 1, bottomRight);
    p.fillRect(w - 1, 0, 1, h, bottomRight);
}

}  // namespace zvcomctl

namespace {

// Maps the stored alignment code to a horizontal Qt flag; an unknown code returns previous, so the
// stored number and the drawn alignment may differ.
Qt::Alignment TextAlignFor(int16_t alignment, Qt::Alignment previous) {
    switch (alignment) {
        case vbLeftJustify:
            return Qt::AlignLeft;
        case vbCenter:
            return Qt::AlignHCenter;
        case vbRightJustify:
            return Qt::AlignRight;
        default:
            return previous;
    }
}

}  // namespace

// The paint event fills the whole rectangle, so Qt need not clear it first; InitProperties runs
// before the name connection exists.
ZVPanel::ZVPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(TwipsToPixels(3300), TwipsToPixels(2415));
    InitProperties();
    // A new panel's caption is its name. Qt names a widget after making it,
    // so until a caption is set (or read from a saved form) the caption
    // follows the name the form gives the control.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        // Once SetCaption or ReadProperties has set captionSet_, renaming the control leaves the
        // caption alone.
        if (captionSet_) return;
        mCaption = name;
        Refresh();
    });
}

void ZVPanel::SetAlignment(long NewAlign) {
    // A value outside 16 bits raises ControlError 6 here, before mAlignment or mTextAlign change.
    mAlignment = ToInt16(NewAlign);
    mTextAlign = TextAlignFor(mAlignment, mTextAlign);
    Refresh();
    emit PropertyChanged(QStringLiteral("Alignment"));
}

void ZVPanel::SetBackColor(OleColor NewBackColor) {
    backColor_ = NewBackColor;
    update();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void ZVPanel::SetCaption(const QString& NewCaption) {
    captionSet_ = true;
    mCaption = NewCaption;
    Refresh();
    emit PropertyChanged(QStringLiteral("Caption"));
}

// Copies attribute by attribute into mFont rather than replacing it; an empty family list falls
// back to family(), and the size prefers points, then pixels, else keeps the old size (pointSizeF
// -1 with pixelSize 12 gives 12 pixels).
void ZVPanel::SetFont(const QFont& NewFont) {
    mFont.setBold(NewFont.bold());
    mFont.setItalic(NewFont.italic());
    mFont.setFamilies(NewFont.families().isEmpty() ? QStringList{NewFont.family()} : NewFont.families());
    mFont.setUnderline(NewFont.underline());
    if (NewFont.pointSizeF() > 0)
        mFont.setPointSizeF(NewFont.pointSizeF());
    else if (NewFont.pixelSize() > 0)
        mFont.setPixelSize(NewFont.pixelSize());
    mFont.setStrikeOut(NewFont.strikeOut());
    ApplyFont();
    emit PropertyChanged(QStringLiteral("Font"));
}

void ZVPanel::SetForeColor(OleColor NewForeColor) {
    mForeColor = NewForeColor;
    update();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void ZVPanel::SetMouseIcon(const std::optional<QCursor>& NewMouseIcon) {
    mouseIcon_ = NewMouseIcon;
    ApplyMousePointer(this, mousePointer_, mouseIcon_);
    emit PropertyChanged(QStringLiteral("MouseIcon"));
}

void ZVPanel::SetMousePointer(long NewMousePointer) {
    // If CheckMousePointer refuses the value, the stored pointer and the cursor stay as they were.
    mousePointer_ = CheckMousePointer(NewMousePointer);
    ApplyMousePointer(this, mousePointer_, mouseIcon_);
    emit PropertyChanged(QStringLiteral("MousePointer"));
}

void ZVPanel::SetStyle(int32_t NewStyle) {
    mStyle = NewStyle;
    update();
    emit PropertyChanged(QStringLiteral("Style"));
}

void ZVPanel::Aboutbox() {
    zvabout::frmAbout box(zvcomctl::ThisLibraryVersion());
    box.ShowAbout(QStringLiteral("ZVPanel"), 0);
}

void ZVPanel::Refresh() {
    update();
}

void ZVPanel::ApplyFont() {
    setFont(mFont);
    Refresh();
}

// Goes through SetAlignment, so PropertyChanged("Alignment") is emitted even here; backColor_ is
// not reset and keeps its current value.
void ZVPanel::InitProperties(const AmbientProperties& ambient) {
    SetAlignment(vbCenter);
    mCaption = ambient.DisplayName;
    captionSet_ = false;
    mFont = ambient.Font;
    mForeColor = kSysButtonText;
    mStyle = zvRaised;
    ApplyFont();
}

// Fields are set directly, so only the Alignment step emits PropertyChanged; the caption counts as
// set even when the bag supplied only the default.
void ZVPanel::ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient) {
    // A value that does not fit is passed over and the next key is read.
    try {
        SetAlignment(bag.ReadLong(QStringLiteral("Alignment"), vbCenter));
    } catch (const ControlError&) {
    }
    backColor_ = bag.ReadColor(QStringLiteral("BackColor"), kSysButtonFace);
    mCaption = bag.ReadString(QStringLiteral("Caption"), ambient.DisplayName);
    captionSet_ = true;
    mFont = bag.ReadFont(QStringLiteral("Font"), ambient.Font);
    // setFont rather than ApplyFont, since the single update at the end repaints once for all
    // fields.
    setFont(mFont);
    mForeColor = bag.ReadColor(QStringLiteral("ForeColor"), kSysButtonText);
    mouseIcon_ = bag.ReadCursor(QStringLiteral("MouseIcon"), std::nullopt);
    try {
        mousePointer_ = CheckMousePointer(bag.ReadLong(QStringLiteral("MousePointer"), 0));
    } catch (const ControlError&) {
    }
    ApplyMousePointer(this, mousePointer_, mouseIcon_);
    // Any style number is accepted; only zvRaised draws the raised edge.
    mStyle = int32_t(bag.ReadLong(QStringLiteral("Style"), zvRaised));
    update();
}

// Uses the same keys and defaults as ReadProperties, so reading back what was written restores the
// same values.
void ZVPanel::WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const {
    bag.WriteLong(QStringLiteral("Alignment"), mAlignment, vbCenter);
    bag.WriteColor(QStringLiteral("BackColor"), backColor_, kSysButtonFace);
    bag.WriteString(QStringLiteral("Caption"), mCaption, ambient.DisplayName);
    bag.WriteFont(QStringLiteral("Font"), mFont, ambient.Font);
    bag.WriteColor(QStringLiteral("ForeColor"), mForeColor, kSysButtonText);
    bag.WriteCursor(QStringLiteral("MouseIcon"), mouseIcon_, std::nullopt);
    bag.WriteLong(QStringLiteral("MousePointer"), mousePointer_, 0);
    bag.WriteLong(QStringLiteral("Style"), mStyle, zvRaised);
}

void ZVPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // PaintPanel never clears, so the background must be filled first.
    p.fillRect(rect(), ToQColor(backColor_, pal));
    PanelLook look;
    look.Caption = mCaption;
    look.Font = mFont;
    look.ForeColor = ToQColor(mForeColor, pal);
    look.TextAlign = mTextAlign;
    look.Raised = mStyle == zvRaised;
    look.Highlight = ToQColor(kSys3DHighlight, pal);
    look.Shadow = ToQColor(kSysButtonShadow, pal);
    PaintPanel(p, size(), look);
}

void ZVPanel::mousePressEvent(QMouseEvent* e) {
    emit MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

void ZVPanel::mouseMoveEvent(QMouseEvent* e) {
    emit MouseMove(ButtonsCode(e->buttons()), ShiftCode(e->modifiers()), float(e->position().x()),
                   float(e->position().y()));
}

// Qt sends the release to the widget that got the press even when the pointer has moved off it, so
// Click needs the containment test.
void ZVPanel::mouseReleaseEvent(QMouseEvent* e) {
    emit MouseUp(ButtonCode(e->button()), ShiftCode(e->modifiers()), float(e->position().x()),
                 float(e->position().y()));
    // A click is a press and release over the panel.
    if (rect().contains(e->position().toPoint())) emit Click();
}

// Qt delivers this in place of the second press, so that press gives no MouseDown, while its
// release still emits MouseUp and, inside the panel, a second Click.
void ZVPanel::mouseDoubleClickEvent(QMouseEvent*) {
    emit DblClick();
}
