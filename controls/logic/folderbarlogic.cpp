/*
 * Paints the folder caption bar and runs its logic. Each setter stores its value, recomputes the
 * caption's room and repaints through Refresh, then raises PropertyChanged. The image list is
 * found by name through the host only when it is needed and is held in QPointer fields, so a
 * deleted list reads as null and is looked up again. The drop-down button moves between normal,
 * hot and pressed: Track handles moves, MouseDown latches and unlatches, and SetValue sets the
 * state from code. Look gathers the geometry that PaintFolderBar draws from.
 */
#include "controls/logic/folderbarlogic.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "controls/drawing.h"

namespace zvcomctl {

QFont FolderBarCaptionFont() {
    QFont f = QApplication::font();
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

QFont FolderBarIconCaptionFont() {
    QFont f = QApplication::font();
    f.setPointSize(10);
    f.setBold(false);
    return f;
}

void PaintFolderBar(QPainter& p, const FolderBarLook& look, const QPalette& pal) {
    const int w = look.Size.width(), h = look.Size.height();
    const QColor back = ToQColor(kSysButtonShadow, pal);
    const QColor text = ToQColor(kSysWindowBackground, pal);
    p.fillRect(QRect(0, 0, w, h), back);
    p.setPen(text);
    // The icon is drawn only when both an image and a list exist; the list's Draw throws
    // ControlError for an image it does not hold.
    if (look.HasImage && look.List) {
        try {
            look.List->Draw(p, look.Image, look.IconAt.x(), look.IconAt.y(), 1);
        } catch (const ControlError&) {
            // An image the list does not hold: no icon, its room stays reserved.
        }
    }
    const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
    if (!look.IconCaption.isEmpty()) {
        p.setFont(FolderBarIconCaptionFont());
        p.drawText(look.IconCaptionRect, flags, look.IconCaption);
    }
    // A caption with no room is skipped; CalcCaptionWidth can give zero or less on a narrow bar.
    if (look.CaptionRect.width() > 0) {
        const QFont font = FolderBarCaptionFont();
        p.setFont(font);
        const QString shown = FitCaption(look.Caption, QFontMetrics(font), look.CaptionRect.width());
        p.drawText(look.CaptionRect, flags, shown);
    }
    if (!look.HighLight) return;
    // The arrow is a down-pointing triangle of rows 5, 3 and 1 pixels wide, starting 10 pixels
    // above the bottom; with a caption width of 100 it covers x 107 to 111, then 108 to 110, then
    // 109.
    const int cw = look.CaptionWidth;
    p.fillRect(cw + 7, h - 10, 5, 1, text);
    p.fillRect(cw + 8, h - 9, 3, 1, text);
    p.fillRect(cw + 9, h - 8, 1, 1, text);
    // The edged area runs from the left to 19 pixels past the caption and covers the full height.
    const QRect button(0, 0, cw + 19, h);
    switch (look.State) {
        case kBarHot:
            DrawEdge(p, button, BDR_RAISEDOUTER, pal);
            break;
        case kBarPressed:
            DrawEdge(p, button, BDR_SUNKENOUTER, pal);
            break;
        default:
            // Wipes out an edge drawn before.
            p.save();
            p.setPen(back);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(0, 0, cw + 19, h));
            p.restore();
            break;
    }
}

void FolderBarLogic::SetCaption(const QString& caption) {
    captionSet_ = true;
    caption_ = caption;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Caption"));
}

// SetCaption marks the caption as set, so the flag is cleared again afterwards and the caption
// keeps following later names; PropertyChanged is still raised.
void FolderBarLogic::NameChanged(const QString& name) {
    if (captionSet_) return;
    SetCaption(name);
    captionSet_ = false;
}

void FolderBarLogic::SetHighLight(bool on) {
    if (on == highLight_) return;
    highLight_ = on;
    // Turning HighLight on or off drops any latched press.
    state_ = kBarNormal;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("HighLight"));
}

void FolderBarLogic::SetIconCaption(const QString& text) {
    iconCaption_ = text;
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("IconCaption"));
}

ZVImageList* FolderBarLogic::Icons() {
    // The list is looked up by name only when none is held; a deleted list nulls the QPointer, so
    // the next call looks for it again.
    if (!imageList_) imageList_ = host_.FindImageList(imageListName_);
    return imageList_;
}

void FolderBarLogic::SetIcons(QObject* list) {
    auto* imageList = qobject_cast<ZVImageList*>(list);
    // Only an image list is taken: none, or any other control, leaves the
    // list in use as it is.
    if (!imageList) return;
    imageList_ = imageList;
    imageListName_ = imageList->Name();
    UpdateImageList();
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Icons"));
}

void FolderBarLogic::SetImage(const QVariant& image) {
    image_ = image;
    UpdateImageList();
    Refresh();
    host_.RaisePropertyChanged(QStringLiteral("Image"));
}

void FolderBarLogic::SetMouseIcon(const std::optional<QCursor>& icon) {
    mouseIcon_ = icon;
    host_.Repaint();
    host_.RaisePropertyChanged(QStringLiteral("MouseIcon"));
}

void FolderBarLogic::SetMousePointer(long value) {
    mousePointer_ = CheckMousePointer(value);
    host_.Repaint();
    host_.RaisePropertyChanged(QStringLiteral("MousePointer"));
}

void FolderBarLogic::SetValue(long value) {
    // Without HighLight the value cannot change; zvPressed latches the button and any other number
    // releases it, with no Click or mouse events.
    if (!highLight_) return;
    if (value == zvPressed) {
        if (state_ != kBarPressed) SetState(kBarPressed);
    } else if (state_ != kBarNormal) {
        SetState(kBarNormal);
    }
}

void FolderBarLogic::UpdateImageList() {
    lookedUp_ = Icons();
    if (!lookedUp_) {
        imageHeight_ = imageWidth_ = 0;
        hasImage_ = false;
        return;
    }
    imageHeight_ = lookedUp_->ImageHeight();
    imageWidth_ = lookedUp_->ImageWidth();
    // Any valid image counts, index 0 included, except an empty string; without a list both sizes
    // are 0 and there is no image.
    hasImage_ = image_.isValid() &&
                !(image_.metaType() == QMetaType::fromType<QString>() && image_.toString().isEmpty());
}

void FolderBarLogic::CalcCaptionWidth() {
    const QSize size = host_.ClientSize();
    // Example: width 200, a 16-pixel image, an icon caption 30 wide and HighLight give 195 - 20 -
    // 37 - 16 = 122, so a caption 150 wide is given 122.
    int room = size.width() - 5;
    if (hasImage_) room -= imageWidth_ + 4;
    if (!iconCaption_.isEmpty()) room -= host_.TextWidth(iconCaption_, FolderBarIconCaptionFont()) + 7;
    if (highLight_) room -= 16;
    const int width = host_.TextWidth(caption_, FolderBarCaptionFont());
    captionWidth_ = std::min(width, room);
}

void FolderBarLogic::Refresh() {
    CalcCaptionWidth();
    host_.Repaint();
}

FolderBarLook FolderBarLogic::Look() {
    // A list removed from the form since it was looked up is looked for again.
    if (hasImage_ && !lookedUp_) UpdateImageList();
    FolderBarLook l;
    l.Size = host_.ClientSize();
    const int w = l.Size.width(), h = l.Size.height();
    l.Caption = caption_;
    l.CaptionWidth = captionWidth_;
    // The rectangle runs from x 5 to 5 + width - 1, so a width of 0 gives an empty rectangle; its
    // bottom edge is 3 pixels above the bar's bottom.
    l.CaptionRect = QRect(QPoint(5, 0), QPoint(5 + captionWidth_ - 1, h - 3));
    l.IconCaption = iconCaption_;
    if (!iconCaption_.isEmpty()) {
        const int tw = host_.TextWidth(iconCaption_, FolderBarIconCaptionFont());
        // The icon caption is aligned to the right. With w 200, text 30 and image 16, left is 200
        // - 55 = 145, so the text ends 7 pixels before the icon at x 182.
        const int left = hasImage_ ? w - (tw + imageWidth_ + 2 + 2 + 5) : w - (tw + 2 + 5);
        l.IconCaptionRect = QRect(left, 0, tw, h - 2);
    }
    l.List = lookedUp_;
    l.Image = image_;
    l.HasImage = hasImage_;
    // The icon sits 2 pixels from the right edge and is centred vertically.
    l.IconAt = QPoint(w - (imageWidth_ + 2), (h - imageHeight_) / 2);
    l.HighLight = highLight_;
    l.State = state_;
    return l;
}

bool FolderBarLogic::InButton(float x, float y) const {
    // The bounds are inclusive and reach 4 pixels past the drawn edge; with a caption width of
    // 100, x from 0 to 123 counts.
    return x >= 0 && x <= captionWidth_ + 23 && y >= 0 && y <= host_.ClientSize().height();
}

void FolderBarLogic::SetState(int16_t state) {
    state_ = state;
    host_.Repaint();
}

void FolderBarLogic::Track(float x, float y) {
    if (!highLight_) return;
    const bool inside = InButton(x, y);
    // Moves switch only between normal and hot, so a latched press holds while the pointer is
    // away.
    if (state_ == kBarNormal && inside)
        SetState(kBarHot);
    else if (state_ == kBarHot && !inside)
        SetState(kBarNormal);
}

void FolderBarLogic::MouseMove(short button, short shift, float x, float y) {
    Track(x, y);
    host_.RaiseMouseMove(button, shift, x, y);
}

void FolderBarLogic::PointerLeft() {
    // The point (-1, -1) is always outside, so a hot button goes back to normal.
    Track(-1, -1);
}

void FolderBarLogic::MouseDown(short button, short shift, float x, float y) {
    bool click = false;
    if (highLight_) {
        // A left press on a hot button latches it and raises Click after MouseDown. A press of any
        // button on a latched button releases it, to hot or normal depending on where it lands,
        // with no Click.
        if (state_ == kBarHot && button == 1) {
            SetState(kBarPressed);
            click = true;
        } else if (state_ == kBarPressed) {
            SetState(InButton(x, y) ? kBarHot : kBarNormal);
        }
    }
    host_.RaiseMouseDown(button, shift, x, y);
    if (click) host_.RaiseClick();
}

void FolderBarLogic::MouseUp(short button, short shift, float x, float y) {
    // Releasing changes no state; the button stays latched until the next press.
    host_.RaiseMouseUp(button, shift, x, y);
}

void FolderBarLogic::InitProperties(const AmbientProperties& ambient) {
    highLight_ = true;
    // SetCaption repaints and raises PropertyChanged; the flag is then cleared so the form's name
    // can still replace the caption.
    SetCaption(ambient.DisplayName);
    captionSet_ = false;
}

void FolderBarLogic::ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient) {
    // HighLight and IconCaption are assigned directly, without events; the caption width is
    // recomputed by SetCaption at the end.
    highLight_ = bag.ReadBool(QStringLiteral("HighLight"), true);
    iconCaption_ = bag.ReadString(QStringLiteral("IconCaption"), QString());
    // Only the name: the list is looked for when first needed, once every
    // control of the form exists.
    imageListName_ = bag.ReadString(QStringLiteral("Icons"), QString());
    imageList_ = nullptr;
    mouseIcon_ = bag.ReadCursor(QStringLiteral("MouseIcon"), std::nullopt);
    // Of all the reads, only the MousePointer read and its check run through SkipFailure.
    SkipFailure([&] { mousePointer_ = CheckMousePointer(bag.ReadLong(QStringLiteral("MousePointer"), 0)); });
    // Done last so the width uses the values already read. It marks the caption as set, even when
    // the display name is used as the default.
    SetCaption(bag.ReadString(QStringLiteral("Caption"), ambient.DisplayName));
}

void FolderBarLogic::WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const {
    // Each default here matches the default used when reading.
    bag.WriteString(QStringLiteral("Caption"), caption_, ambient.DisplayName);
    bag.WriteBool(QStringLiteral("HighLight"), highLight_, true);
    bag.WriteString(QStringLiteral("IconCaption"), iconCaption_, QString());
    bag.WriteString(QStringLiteral("Icons"), imageListName_, QString());
    bag.WriteCursor(QStringLiteral("MouseIcon"), mouseIcon_, std::nullopt);
    bag.WriteLong(QStringLiteral("MousePointer"), mousePointer_, 0);
}

}  // namespace zvcomctl
