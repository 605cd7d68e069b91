#pragma once
// The picture button's behaviour apart from any widget: its properties and
// their persistence, the picture and where it came from, the drawn state and
// the whole mouse, keyboard and focus interaction. The widget (or a test)
// supplies the surroundings through ButtonHost.
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "controls/drawing.h"
#include "controls/eventrelay.h"
#include "controls/propertybag.h"
#include "controls/zvcomctl.h"

namespace zvcomctl {

// The error a designer shows for a picture that is neither icon nor bitmap.
inline constexpr long kErrPictureKind = long(0x80040064);
ZVCOMCTL_EXPORT QString PictureKindMessage();

// The drawn states: 0 normal, 1 hot, 3 pressed, 4 disabled.
enum ButtonState : int16_t { kButtonNormal = 0, kButtonHot = 1, kButtonPressed = 3, kButtonDisabled = 4 };

class ZVCOMCTL_EXPORT ButtonHost : public ControlEvents {
public:
    virtual ~ButtonHost() = default;
    virtual bool UserMode() const = 0;
    virtual QSize ClientSize() const = 0;
    // The container's view of the control: its TabStop.
    virtual bool TabStop() const = 0;
    virtual void SetTabStop(bool on) = 0;
    // The button's look changed: repaint from the logic's state.
    virtual void Repaint() = 0;
    // Starts reading a picture from a file or address; the host calls
    // PictureReadComplete with the target when it is done. False when the read
    // cannot start.
    virtual bool StartPictureRead(const QString& target) = 0;
};

// What a paint needs.
struct ButtonLook {
    QSize Size;
    int16_t State = kButtonNormal;
    bool UserMode = true;
    bool Enabled = true;
    OleColor BackColor = kSysButtonFace;
    std::optional<StdPicture> Picture;
    QRect PictureRect;  // where the picture goes when not pressed
    bool UseMaskColor = false;
    OleColor MaskColor = 0xFFFFFF;
};
// Draws the whole button into an image of the look's size: back colour,
// picture (greyed when disabled, shifted one pixel when pressed) and edge. A
// picture that cannot be drawn leaves the button without it.
ZVCOMCTL_EXPORT QImage PaintButton(const ButtonLook& look, const QPalette& palette);

class ZVCOMCTL_EXPORT ButtonLogic {
public:
    explicit ButtonLogic(ButtonHost& host) : host_(host) {}

    // Properties.
    QString ToolTipText() const { return mToolTipText; }
    void SetToolTipText(const QString& text);
    OleColor MaskColor() const { return mMaskColor; }
    void SetMaskColor(OleColor color);
    bool UseMaskColor() const { return mUseMaskColor; }
    void SetUseMaskColor(bool on);
    OleColor BackColor() const { return mBackColor; }
    void SetBackColor(OleColor color);
    const std::optional<StdPicture>& Picture() const { return mPicture; }
    // A picture of another kind than bitmap or icon: ControlError 0x80040064
    // in a designer, ignored at run time; the picture stays.
    void SetPicture(const std::optional<StdPicture>& picture);
    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool on);
    QString URLPicture() const { return mURLPicture; }
    void SetURLPicture(const QString& target);
    // A read the host started has ended; nullopt when it delivered no picture.
    void PictureReadComplete(const QString& target, const std::optional<StdPicture>& picture);

    // The text the tooltip shows: the button's own once one was set, else the
    // container's.
    QString ToolTipFor(const QString& containerText) const {
        return mOwnToolTip ? mToolTipText : containerText;
    }

    int16_t State() const { return mState; }
    bool Ready() const { return mReady; }
    bool Hovering() const { return mHovering; }
    bool HasFocus() const { return mHasFocus; }
    QRect PictureRect() const { return mPictureRect; }
    ButtonLook Look() const;

    // Surroundings.
    void Resize();
    void Paint() { DrawButton(mState); }
    // Input; x and y in pixels of the button. Button: 1 left, 2 right, 4 middle.
    void MouseDown(short button, short shift, float x, float y);
    void MouseMove(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    void OwnClick();  // the container's click after a mouse click on the control
    void KeyDown(short keyCode, short shift);
    void KeyPress(short keyAscii);
    void KeyUp(short keyCode, short shift);
    void FocusIn();
    void FocusOut();
    // The window lost the mouse to the system (a menu, another window).
    void CancelMode();

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

private:
    void CalcLayout();
    void DrawButton(int16_t state);
    void HoverEnter();
    void HoverLeave();
    bool Inside(float x, float y) const;

    ButtonHost& host_;
    bool mEnabled = true;
    OleColor mBackColor = kSysButtonFace;
    OleColor mMaskColor = 0xFFFFFF;
    bool mUseMaskColor = false;
    std::optional<StdPicture> mPicture;
    QString mToolTipText;
    QString mURLPicture;
    bool mClearingURL = false;
    bool mFromURL = false;
    bool mOwnToolTip = false;
    bool mHasFocus = false;
    bool mHovering = false;
    int16_t mState = kButtonNormal;
    bool mPressed = false;
    bool mPressedOutside = false;
    QSize client_;
    QRect mPictureRect;
    bool mReady = false;
    bool mEnterRaised = false;
    bool mKeyArmed = false;
};

}  // namespace zvcomctl
