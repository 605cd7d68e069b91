/*
 * Holds the picture button's properties and tracks its pointer, key and focus state, talking to
 * the widget only through the host: repaints, events, client size, tab stop and picture reads.
 * Every state change goes through DrawButton, which records the state and asks for a repaint. The
 * host then renders a Look snapshot with PaintButton. DrawButton does nothing until InitProperties
 * or ReadProperties sets mReady. A picture is either set directly or loaded from an address
 * through SetURLPicture and PictureReadComplete. mFromURL and mClearingURL let these two paths
 * call each other without one undoing the other.
 */
#include "controls/logic/buttonlogic.h"

namespace zvcomctl {

QString PictureKindMessage() {
    return QStringLiteral("The Picture property must be an icon or bitmap.");
}

QImage PaintButton(const ButtonLook& look, const QPalette& palette) {
    // expandedTo keeps the image at least 1×1 even when the client size is empty.
    QImage img(look.Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QColor back = ToQColor(look.BackColor, palette);
    img.fill(back);
    if (look.Picture) {
        QRect r = look.PictureRect;
        // A pressed button shows its picture one pixel down and to the right.
        if (look.State == kButtonPressed) r.translate(1, 1);
        const StdPicture& pic = *look.Picture;
        // The mask colour applies only to bitmaps; icons are always drawn with their own alpha.
        const bool mask = pic.Type == vbPicTypeBitmap && look.UseMaskColor;
        try {
            // The disabled look takes precedence over the mask, and the mask flag only chooses
            // which background the emboss compares against.
            if (!look.Enabled)
                DrawDisabledPicture(img, pic, r.left(), r.top(), r.width(), r.height(), back, mask,
                                    MaskRgb(look.MaskColor), palette);
            else if (mask)
                DrawTransparentBitmap(img, pic, r.left(), r.top(), r.width(), r.height(),
                                      MaskRgb(look.MaskColor));
            else if (pic.Type == vbPicTypeBitmap)
                DrawBitmapToImage(img, pic, r.left(), r.top(), r.width(), r.height());
            else
                DrawIconToImage(img, pic, r.left(), r.top());
        } catch (const ControlError&) {
            // A picture that cannot be drawn: the button without it.
        }
    }
    // Edges are drawn after the picture, so they cover any part of the picture that reaches the
    // border.
    QPainter p(&img);
    const QRect client(QPoint(0, 0), look.Size);
    switch (look.State) {
        case kButtonHot:
            DrawEdge(p, client, BDR_RAISEDINNER, palette);
            break;
        case kButtonPressed:
            DrawEdge(p, client, BDR_SUNKENOUTER, palette);
            break;
        case kButtonNormal:
        case kButtonDisabled:
            // At run time a resting button has no edge. In design mode the raised ring shows where
            // the button is.
            if (!look.UserMode) DrawEdge(p, client, BDR_RAISEDINNER, palette);
            break;
        default:
            break;
    }
    return img;
}

// Combines the logic's state, the host's current user mode and the size stored by the last
// CalcLayout.
ButtonLook ButtonLogic::Look() const {
    ButtonLook l;
    l.Size = client_;
    l.State = mState;
    l.UserMode = host_.UserMode();
    l.Enabled = mEnabled;
    l.BackColor = mBackColor;
    l.Picture = mPicture;
    l.PictureRect = mPictureRect;
    l.UseMaskColor = mUseMaskColor;
    l.MaskColor = mMaskColor;
    return l;
}

void ButtonLogic::SetToolTipText(const QString& text) {
    mToolTipText = text;
    // Once a non-empty tip is set, mOwnToolTip stays true; clearing the text does not reset it.
    if (!text.isEmpty()) mOwnToolTip = true;
    host_.RaisePropertyChanged(QStringLiteral("ToolTipText"));
}

void ButtonLogic::SetMaskColor(OleColor color) {
    mMaskColor = color;
    // Redrawn only when the colour can show, that is, with a picture and the mask in use.
    if (mPicture && mUseMaskColor) DrawButton(mState);
    host_.RaisePropertyChanged(QStringLiteral("MaskColor"));
}

void ButtonLogic::SetUseMaskColor(bool on) {
    mUseMaskColor = on;
    // Only a bitmap is drawn with the mask, so an icon picture needs no redraw.
    if (mPicture && mPicture->Type == vbPicTypeBitmap) DrawButton(mState);
    host_.RaisePropertyChanged(QStringLiteral("UseMaskColor"));
}

void ButtonLogic::SetBackColor(OleColor color) {
    mBackColor = color;
    DrawButton(mState);
    host_.RaisePropertyChanged(QStringLiteral("BackColor"));
}

void ButtonLogic::SetPicture(const std::optional<StdPicture>& picture) {
    if (picture && picture->Type != vbPicTypeNone && picture->Type != vbPicTypeBitmap &&
        picture->Type != vbPicTypeIcon) {
        // Metafiles and other kinds get here. Design mode reports ControlError; run mode ignores
        // the picture and keeps the old one.
        if (!host_.UserMode()) throw ControlError(kErrPictureKind, PictureKindMessage());
        return;
    }
    // A picture set directly replaces one from an address and forgets it.
    if (!mFromURL) {
        // With mClearingURL set, SetURLPicture only forgets the address, starting no read and not
        // calling back into SetPicture. When no address is held it returns at once.
        mClearingURL = true;
        SetURLPicture(QString());
        mClearingURL = false;
    }
    // A picture without a handle, or of type none, clears the picture.
    if (picture && picture->HasHandle() && picture->Type != vbPicTypeNone)
        mPicture = picture;
    else
        mPicture.reset();
    // The layout is recalculated before drawing because the picture rect depends on the picture's
    // size.
    CalcLayout();
    DrawButton(mState);
    host_.RaisePropertyChanged(QStringLiteral("Picture"));
}

void ButtonLogic::SetURLPicture(const QString& target) {
    // Setting the same address again does nothing, so no second read starts.
    if (target == mURLPicture) return;
    // While this is true, a SetPicture reached from here leaves the address in place. During
    // clearing it stays false.
    mFromURL = !mClearingURL;
    mURLPicture = target;
    host_.RaisePropertyChanged(QStringLiteral("URLPicture"));
    if (!mClearingURL) {
        // An empty address removes the picture. A non-empty one only starts a read, and the
        // picture arrives later through PictureReadComplete.
        if (!target.isEmpty())
            host_.StartPictureRead(target);  // a read that cannot start is ignored
        else
            SetPicture(std::nullopt);
    }
    // Reset on every path, so a later direct set clears the address again.
    mFromURL = false;
}

void ButtonLogic::PictureReadComplete(const QString& target, const std::optional<StdPicture>& picture) {
    // A read for an address the button no longer holds (replaced, or
    // forgotten by a picture set directly) delivers nothing.
    if (target != mURLPicture || !picture) return;
    // Makes SetPicture keep the address the picture came from.
    mFromURL = true;
    // A kind error, thrown only in design mode, is swallowed, so the address stays and the old
    // picture remains.
    try {
        SetPicture(picture);
    } catch (const ControlError&) {
    }
    mFromURL = false;
}

void ButtonLogic::SetEnabled(bool on) {
    mEnabled = on;
    if (on) {
        // Enabling always shows the normal look, whatever hover or focus there was before.
        DrawButton(kButtonNormal);
    } else {
        // A disabled button gets no release and no key up: whatever was under
        // way ends here, and a hot or pressed look goes with it.
        const bool active = mHovering || mState == kButtonHot || mState == kButtonPressed;
        mPressed = mPressedOutside = mKeyArmed = false;
        if (active) {
            // Focus is dropped so HoverLeave draws the normal look. HoverLeave raises MouseExit
            // even if no MouseEnter came first.
            mHasFocus = false;
            HoverLeave();
        }
        // The disabled look replaces the normal one HoverLeave may just have drawn.
        DrawButton(kButtonDisabled);
    }
    host_.RaisePropertyChanged(QStringLiteral("Enabled"));
}

void ButtonLogic::Resize() {
    CalcLayout();
    DrawButton(mState);
}

void ButtonLogic::CalcLayout() {
    client_ = host_.ClientSize();
    // With no picture the old rect is kept; PaintButton uses it only when there is a picture.
    if (!mPicture) return;
    const int w = mPicture->Width(), h = mPicture->Height();
    // The picture is centred with halves rounded to even: client 25 and picture 16 gives 4.5 → 4,
    // and client 27 gives 5.5 → 6. A picture wider than the client gets a negative left.
    const int left = int(RoundHalfEven((client_.width() - w) / 2.0));
    const int top = int(RoundHalfEven((client_.height() - h) / 2.0));
    mPictureRect = QRect(left, top, w, h);
}

void ButtonLogic::DrawButton(int16_t state) {
    // Before mReady is set, neither the state nor the repaint is recorded, so look changes made
    // then are lost.
    if (!mReady) return;
    mState = state;
    host_.Repaint();
}

bool ButtonLogic::Inside(float x, float y) const {
    // The bounds are inclusive, so a point at x == width still counts as inside.
    return x >= 0 && x <= client_.width() && y >= 0 && y <= client_.height();
}

void ButtonLogic::HoverEnter() {
    if (mState != kButtonHot) DrawButton(kButtonHot);
    if (!mHovering) {
        mHovering = true;
        // MouseEnter is raised once per hover; HoverLeave clears mEnterRaised so it can be raised
        // again.
        if (!mEnterRaised) {
            mEnterRaised = true;
            host_.RaiseMouseEnter();
        }
    }
}

void ButtonLogic::HoverLeave() {
    mHovering = false;
    // A focused button keeps its hot look after the pointer leaves.
    if (!mHasFocus && mState != kButtonNormal) DrawButton(kButtonNormal);
    mEnterRaised = false;
    // MouseExit is raised on every call, whether or not MouseEnter was raised.
    host_.RaiseMouseExit();
}

void ButtonLogic::MouseDown(short button, short shift, float x, float y) {
    if (!mEnabled) return;
    // Only the left button alone (1) presses. Any button, enabled, still raises MouseDown.
    if (button == 1 && Inside(x, y)) {
        mPressed = true;
        DrawButton(kButtonPressed);
    }
    host_.RaiseMouseDown(button, shift, x, y);
}

void ButtonLogic::MouseMove(short button, short shift, float x, float y) {
    if (!mEnabled) return;
    if (Inside(x, y)) {
        // The pointer has come back in with the press still held, so the pressed look returns.
        if (mPressedOutside) {
            mPressed = true;
            mPressedOutside = false;
            DrawButton(kButtonPressed);
        } else if (button != 1) {
            HoverEnter();
        }
        host_.RaiseMouseMove(button, shift, x, y);
    } else if (mPressed) {
        mPressedOutside = true;
        mPressed = false;
        DrawButton(kButtonHot);
        host_.RaiseMouseMove(button, shift, x, y);
    } else if (mPressedOutside) {
        host_.RaiseMouseMove(button, shift, x, y);
    } else if (mHovering || mEnterRaised || (mState == kButtonHot && !mHasFocus)) {
        // Only the button that followed the pointer has something to end; moves
        // outside that reach it otherwise (a drag of another button) are quiet.
        HoverLeave();
    }
}

void ButtonLogic::MouseUp(short button, short shift, float x, float y) {
    if (!mEnabled) return;
    if (Inside(x, y)) {
        // Click comes before MouseUp, and only for the left button after a press on this button.
        // For example, down inside, out, back in and up gives Click.
        if (button == 1 && (mPressed || mPressedOutside)) {
            mPressed = mPressedOutside = false;
            DrawButton(kButtonHot);
            host_.RaiseClick();
        }
    } else if (button == 1 && mPressedOutside) {
        mPressedOutside = false;
        HoverLeave();
    } else {
        // Any other release outside clears only the hover flag, with no redraw and no MouseExit.
        mHovering = false;
    }
    host_.RaiseMouseUp(button, shift, x, y);
}

void ButtonLogic::OwnClick() {
    // Clearing mHovering makes HoverEnter set it again and draw hot. MouseEnter still comes only
    // if it has not yet been raised.
    mHovering = false;
    HoverEnter();
}

void ButtonLogic::KeyDown(short keyCode, short shift) {
    if (!mEnabled) return;
    // Any other key disarms. Space down, A down, Space up gives no Click, while Space down then
    // Enter up does.
    mKeyArmed = keyCode == 32 || keyCode == 13;
    // Arming is decided before the event, so a handler that changes keyCode does not affect it.
    host_.RaiseKeyDown(keyCode, shift);
}

void ButtonLogic::KeyPress(short keyAscii) {
    if (!mEnabled) return;
    host_.RaiseKeyPress(keyAscii);
}

void ButtonLogic::KeyUp(short keyCode, short shift) {
    if (!mEnabled) return;
    // KeyUp is raised before Click.
    host_.RaiseKeyUp(keyCode, shift);
    if ((keyCode == 32 || keyCode == 13) && mKeyArmed) {
        mKeyArmed = false;
        host_.RaiseClick();
    }
}

void ButtonLogic::FocusIn() {
    // No focus look for a button that is not a tab stop, and InitProperties turns tab stop off.
    if (!host_.TabStop()) return;
    mHasFocus = true;
    if (mState != kButtonHot) DrawButton(kButtonHot);
}

void ButtonLogic::FocusOut() {
    // A hovered button keeps its hot look, and a disabled one keeps its disabled look.
    if (!mHovering && mEnabled) DrawButton(kButtonNormal);
    mHasFocus = false;
}

void ButtonLogic::CancelMode() {
    // HoverLeave runs while mHasFocus is still set, so a focused button keeps its hot look.
    if (mHovering || mEnterRaised) HoverLeave();
    mHasFocus = mPressed = mPressedOutside = false;
}

void ButtonLogic::InitProperties() {
    mBackColor = kSysButtonFace;
    mEnabled = true;
    mUseMaskColor = false;
    mMaskColor = 0xFFFFFF;
    host_.SetTabStop(false);
    mToolTipText.clear();
    // mReady is set before Resize so that its DrawButton takes effect.
    mReady = true;
    Resize();
}

namespace {

std::optional<StdPicture> ReadPicture(const PropertyBag& bag, const QString& key) {
    const QVariant v = bag.Values().value(key);
    // Only a stored StdPicture counts; a missing key or a value of another type gives nullopt.
    if (v.metaType() != QMetaType::fromType<StdPicture>()) return std::nullopt;
    return v.value<StdPicture>();
}

}  // namespace

void ButtonLogic::ReadProperties(const PropertyBag& bag) {
    // Each property goes through its own SkipFailure call. A stored address takes precedence over
    // a stored picture and starts a read.
    SkipFailure([&] {
        const QString url = bag.ReadString(QStringLiteral("URLPicture"), QString());
        if (!url.isEmpty())
            SetURLPicture(url);
        else if (auto pic = ReadPicture(bag, QStringLiteral("Picture")))
            SetPicture(pic);
    });
    SkipFailure([&] { SetBackColor(bag.ReadColor(QStringLiteral("BackColor"), mBackColor)); });
    SkipFailure([&] { SetEnabled(bag.ReadBool(QStringLiteral("Enabled"), true)); });
    SkipFailure([&] { SetMaskColor(bag.ReadColor(QStringLiteral("MaskColor"), 0xFFFFFF)); });
    SkipFailure([&] { SetUseMaskColor(bag.ReadBool(QStringLiteral("UseMaskColor"), false)); });
    SkipFailure([&] { SetToolTipText(bag.ReadString(QStringLiteral("ToolTipText"), QString())); });
    // The setters above drew nothing unless mReady was already set. This single draw shows the
    // loaded state, disabled when Enabled was read false.
    mReady = true;
    CalcLayout();
    DrawButton(mEnabled ? mState : int16_t(kButtonDisabled));
}

// With an address, only URLPicture is written so a reload reads the address again. Without one, an
// empty StdPicture stands for no picture, which SetPicture clears on reading.
void ButtonLogic::WriteProperties(PropertyBag& bag) const {
    // Every key is written, default or not, so stored forms keep every value.
    if (!mURLPicture.isEmpty())
        bag.Store(QStringLiteral("URLPicture"), mURLPicture);
    else
        bag.Store(QStringLiteral("Picture"), QVariant::fromValue(mPicture.value_or(StdPicture{})));
    bag.Store(QStringLiteral("BackColor"), qlonglong(mBackColor));
    bag.Store(QStringLiteral("Enabled"), mEnabled);
    bag.Store(QStringLiteral("MaskColor"), qlonglong(mMaskColor));
    bag.Store(QStringLiteral("UseMaskColor"), mUseMaskColor);
    bag.Store(QStringLiteral("ToolTipText"), mToolTipText);
}

}  // namespace zvcomctl
