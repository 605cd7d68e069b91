/*
 * Finds a caption's access key and runs the link label's logic. Most setters store their value,
 * repaint through Refresh, which calls the host's LookChanged, and raise PropertyChanged. Hover
 * swaps windowBack_ and windowFont_ between the normal and the hover values, and painting reads
 * those two fields. A left release while hovering, a Space or Enter key-up and the access key all
 * go through DoClick, which raises Click and then opens the URL if one is set. The properties are
 * loaded and saved with default values that match on both sides.
 */
#include "controls/logic/labellogic.h"

namespace zvcomctl {

QString AccessKeyOf(const QString& caption, const QString& previous) {
    // Example: in "Save && &Quit" the "&&" at index 5 is skipped, the search goes on from 7 and
    // finds "&Q", so the key is "Q". "Fish&&Chips" keeps the previous key, and "Go&" gives an
    // empty key.
    qsizetype i = caption.indexOf(QLatin1Char('&'));
    while (i >= 0) {
        if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            i = caption.indexOf(QLatin1Char('&'), i + 2);  // "&&" is a literal ampersand
            continue;
        }
        return i + 1 < caption.size() ? QString(caption[i + 1]) : QString();
    }
    return previous;
}

namespace {

// Copies only style, family and size. The point size takes precedence; with neither size set, the
// target keeps its own size.
void CopyFontAttributes(const QFont& from, QFont& to) {
    to.setBold(from.bold());
    to.setItalic(from.italic());
    to.setUnderline(from.underline());
    to.setStrikeOut(from.strikeOut());
    to.setFamilies(from.families().isEmpty() ? QStringList{from.family()} : from.families());
    if (from.pointSizeF() > 0)
        to.setPointSizeF(from.pointSizeF());
    else if (from.pixelSize() > 0)
        to.setPixelSize(from.pixelSize());
}

bool IsClickKey(short keyCode) {
    // 32 is Space and 13 is Enter.
    return keyCode == 32 || keyCode == 13;
}

}  // namespace

void LabelLogic::SetAlignment(long NewAlign) {
    // ToInt16 throws before anything changes when the value does not fit in 16 bits.
    alignment_ = ToInt16(NewAlign);
    switch (alignment_) {
        case vbLeftJustify:
            drawAlign_ = Qt::AlignLeft;
            break;
        case vbRightJustify:
            drawAlign_ = Qt::AlignRight;
            break;
        case vbCenter:
            drawAlign_ = Qt::AlignHCenter;
            break;
        default:
            break;  // kept, but the text keeps its alignment
    }
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Alignment"));
}

void LabelLogic::ApplyAutoSize() {
    // The whole caption, ampersands included, with no margin.
    host_.SetSize(host_.TextExtent(caption_, windowFont_));
}

void LabelLogic::SetAutoSize(bool NewAutoSize) {
    autoSize_ = NewAutoSize;
    // Turning the flag off leaves the size as it is; PropertyChanged is raised even when the value
    // did not change.
    if (autoSize_) ApplyAutoSize();
    host_.RaisePropertyChanged(QStringLiteral("AutoSize"));
}

void LabelLogic::SetBackColor(OleColor NewBackColor) {
    backColor_ = NewBackColor;
    // The hover background is replaced as well until the pointer next enters or leaves.
    windowBack_ = NewBackColor;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("BackColor"));
}

void LabelLogic::SetCaption(const QString& NewCaption) {
    captionSet_ = true;
    caption_ = NewCaption;
    // Resizes to the new caption when AutoSize is on; this also raises an AutoSize PropertyChanged
    // on every caption change.
    SetAutoSize(autoSize_);
    const QString key = AccessKeyOf(caption_, accessKey_);
    // The host hears only of a real change, so a caption with no mark does not notify it.
    if (key != accessKey_) {
        accessKey_ = key;
        host_.AccessKeyChanged(accessKey_);
    }
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Caption"));
}

void LabelLogic::NameChanged(const QString& name) {
    if (captionSet_) return;
    // As a new instance takes it: no access key, no sizing.
    caption_ = name;
    Refresh();
}

void LabelLogic::SetEnabled(bool NewState) {
    enabled_ = NewState;
    // Disabling at run time drops the hover and restores the normal background and font, without a
    // MouseExit. In design mode the hover state stays.
    if (host_.UserMode() && !enabled_) {
        hover_ = false;
        windowBack_ = backColor_;
        windowFont_ = font_;
    }
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Enabled"));
}

void LabelLogic::SetFont(const QFont& NewFont) {
    CopyFontAttributes(NewFont, font_);
    // The label's own font shows at once, also while hovering.
    windowFont_ = font_;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Font"));
}

void LabelLogic::SetForeColor(OleColor NewForeColor) {
    foreColor_ = NewForeColor;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("ForeColor"));
}

void LabelLogic::SetMouseIcon(const std::optional<QCursor>& NewMouseIcon) {
    mouseIcon_ = NewMouseIcon;
    // Marks the icon for saving; without the flag, loading replaces it with the hand.
    iconChanged_ = true;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("MouseIcon"));
}

void LabelLogic::SetMousePointer(long NewMousePointer) {
    mousePointer_ = CheckMousePointer(NewMousePointer);
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("MousePointer"));
}

void LabelLogic::SetURL(const QString& NewURL) {
    // The URL is not shown, so nothing is repainted.
    url_ = NewURL;
    host_.RaisePropertyChanged(QStringLiteral("URL"));
}

OleColor LabelLogic::TextColor() const {
    if (!enabled_ && host_.UserMode()) return kSysGrayText;
    return hover_ ? hoverFore_ : foreColor_;
}

void LabelLogic::MouseMove(short button, float x, float y, const QSize& size) {
    (void)button;
    if (!enabled_) return;
    // The bounds are inclusive: x equal to the width counts as inside. A disabled label ignores
    // moves.
    const bool inside = x >= 0 && x <= size.width() && y >= 0 && y <= size.height();
    if (inside && !hover_) {
        hover_ = true;
        windowBack_ = hoverBack_;
        windowFont_ = hoverFont_;
        Refresh();
        host_.RaiseMouseEnter();
    } else if (!inside && hover_) {
        hover_ = false;
        windowBack_ = backColor_;
        windowFont_ = font_;
        Refresh();
        host_.RaiseMouseExit();
    }
}

void LabelLogic::PointerMove(short button, short shift, float x, float y, const QSize& size) {
    // Hover is updated before the MouseMove event, so a handler sees the new state.
    MouseMove(button, x, y, size);
    host_.RaiseMouseMove(button, shift, x, y);
}

void LabelLogic::MouseDown(short button, short shift, float x, float y) {
    host_.RaiseMouseDown(button, shift, x, y);
}

void LabelLogic::MouseUp(short button, short shift, float x, float y) {
    host_.RaiseMouseUp(button, shift, x, y);
    // Only a left release while the pointer is still over the label clicks; MouseUp is raised
    // first.
    if (hover_ && button == 1) DoClick();
}

void LabelLogic::KeyDown(short keyCode, short shift) {
    // Any other key clears the flag. Space down, then A down, then Space up gives no click.
    keyClick_ = IsClickKey(keyCode);
    host_.RaiseKeyDown(keyCode, shift);
}

void LabelLogic::KeyPress(short keyAscii) {
    host_.RaiseKeyPress(keyAscii);
}

void LabelLogic::KeyUp(short keyCode, short shift) {
    host_.RaiseKeyUp(keyCode, shift);
    // A handler that set the code to 0 has taken the key.
    if (IsClickKey(keyCode) && keyClick_) {
        // Cleared so that one press gives one click.
        keyClick_ = false;
        DoClick();
    }
}

void LabelLogic::FocusIn() {
    // Focus shows only when the container lets the control take tab stops.
    if (!host_.TabStop()) return;
    focus_ = true;
    Refresh();
}

void LabelLogic::FocusOut() {
    // Repaints only when focus was actually shown.
    if (!focus_) return;
    focus_ = false;
    Refresh();
}

void LabelLogic::DoClick() {
    host_.RaiseClick();
    // A URL of only whitespace opens nothing; Click is raised before the URL is opened.
    const QString url = url_.trimmed();
    if (!url.isEmpty()) host_.OpenUrl(url);
}

void LabelLogic::InitProperties(const AmbientProperties& ambient) {
    backColor_ = kSysButtonFace;
    windowBack_ = backColor_;
    caption_ = ambient.DisplayName;
    // Cleared so NameChanged can still replace the display name.
    captionSet_ = false;
    enabled_ = true;
    font_ = ambient.Font;
    windowFont_ = font_;
    foreColor_ = kSysButtonText;
    hoverFont_ = ambient.Font;
    hoverBack_ = kSysButtonFace;
    hoverFore_ = kSysHighlight;
    // A new label shows the hand as a custom pointer.
    mousePointer_ = kMousePointerCustom;
    mouseIcon_ = HandCursor();
    Refresh();
}

void LabelLogic::ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient) {
    // Each key stands alone: a value that does not fit is passed over.
    try {
        SetAlignment(bag.ReadLong(QStringLiteral("Alignment"), 0));
    } catch (const ControlError&) {
    }
    // These setters repaint and raise PropertyChanged for each value loaded.
    SetBackColor(bag.ReadColor(QStringLiteral("BackColor"), kSysButtonFace));
    backStyle_ = int16_t(bag.ReadLong(QStringLiteral("BackStyle"), 1));
    // The auto-size flag is still off here, so loading never resizes.
    SetCaption(bag.ReadString(QStringLiteral("Caption"), ambient.DisplayName));
    autoSize_ = bag.ReadBool(QStringLiteral("AutoSize"), false);
    // Assigned directly, so loading this font changes no size.
    font_ = bag.ReadFont(QStringLiteral("Font"), ambient.Font);
    windowFont_ = font_;
    SetForeColor(bag.ReadColor(QStringLiteral("ForeColor"), kSysButtonText));
    hoverBack_ = bag.ReadColor(QStringLiteral("HoverBackColor"), kSysButtonFace);
    hoverFore_ = bag.ReadColor(QStringLiteral("HoverForeColor"), kSysHighlight);
    hoverFont_ = bag.ReadFont(QStringLiteral("HoverFont"), ambient.Font);
    // Read after the hover values, so disabling at run time restores the loaded normal background
    // and font.
    SetEnabled(bag.ReadBool(QStringLiteral("Enabled"), true));
    iconChanged_ = bag.ReadBool(QStringLiteral("IconChanged"), false);
    // Without the flag a stored icon is ignored and the hand is used.
    mouseIcon_ = iconChanged_ ? bag.ReadCursor(QStringLiteral("MouseIcon"), HandCursor())
                              : std::optional<QCursor>(HandCursor());
    try {
        // A refused pointer value is passed over, and the current value stays.
        mousePointer_ = CheckMousePointer(bag.ReadLong(QStringLiteral("MousePointer"), kMousePointerCustom));
    } catch (const ControlError&) {
    }
    url_ = bag.ReadString(QStringLiteral("URL"), QString());
    Refresh();
}

void LabelLogic::WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const {
    bag.WriteLong(QStringLiteral("Alignment"), alignment_, 0);
    bag.WriteBool(QStringLiteral("AutoSize"), autoSize_, false);
    // The normal background, also when saved while the pointer is over the label.
    bag.WriteColor(QStringLiteral("BackColor"), backColor_, kSysButtonFace);
    bag.WriteLong(QStringLiteral("BackStyle"), backStyle_, 1);
    bag.WriteString(QStringLiteral("Caption"), caption_, ambient.DisplayName);
    bag.WriteBool(QStringLiteral("Enabled"), enabled_, true);
    bag.WriteFont(QStringLiteral("Font"), font_, ambient.Font);
    bag.WriteColor(QStringLiteral("ForeColor"), foreColor_, kSysButtonText);
    bag.WriteColor(QStringLiteral("HoverBackColor"), hoverBack_, kSysButtonFace);
    bag.WriteColor(QStringLiteral("HoverForeColor"), hoverFore_, kSysHighlight);
    bag.WriteFont(QStringLiteral("HoverFont"), hoverFont_, ambient.Font);
    bag.WriteBool(QStringLiteral("IconChanged"), iconChanged_, false);
    // The icon is written only with the flag, since without it reading ignores any stored icon.
    if (iconChanged_) bag.WriteCursor(QStringLiteral("MouseIcon"), mouseIcon_, HandCursor());
    bag.WriteLong(QStringLiteral("MousePointer"), mousePointer_, kMousePointerCustom);
    bag.WriteString(QStringLiteral("URL"), url_, QString());
}

}  // namespace zvcomctl
