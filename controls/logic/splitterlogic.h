#pragma once
// The splitter's behaviour apart from any widget: the drag, its bounds, the
// layout of the two connected controls and the persisted properties. The
// widget (or a test) supplies the surroundings through SplitterHost.
#include <QCursor>
#include <QString>
#include <optional>

#include "controls/propertybag.h"
#include "controls/zvcomctl.h"

enum ZVOrientationConstants : int32_t { zvVertical = 0, zvHorizontal = 1 };

namespace zvcomctl {

// A place and size in the container's scale units.
struct Bounds {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

class ZVCOMCTL_EXPORT SplitterHost {
public:
    virtual ~SplitterHost() = default;
    // The bar as its container sees it, in container units.
    virtual Bounds Bar() const = 0;
    virtual void SetBarLeft(long left) = 0;
    virtual void SetBarTop(long top) = 0;
    virtual void BringToFront() = 0;
    // The container; nullopt when it cannot say.
    virtual std::optional<int> ScaleMode() const = 0;
    virtual std::optional<double> ScaleWidth() const = 0;
    virtual std::optional<double> ScaleHeight() const = 0;
    // A sibling by name, without regard to case; nullopt when there is none.
    virtual std::optional<Bounds> Control(const QString& name) const = 0;
    // False when the control refuses the value (a negative extent).
    virtual bool SetControlLeft(const QString& name, double value) = 0;
    virtual bool SetControlTop(const QString& name, double value) = 0;
    virtual bool SetControlWidth(const QString& name, double value) = 0;
    virtual bool SetControlHeight(const QString& name, double value) = 0;
    virtual bool UserMode() const = 0;
    // The colour, pointer or enabled state of the bar changed.
    virtual void LookChanged() = 0;
    // Events.
    virtual void RaiseMouseDown(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseMove(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseUp(short button, short shift, float x, float y) = 0;
    virtual void RaiseSplitterMoved() = 0;
    virtual void RaisePropertyChanged(const QString& name) = 0;
};

class ZVCOMCTL_EXPORT SplitterLogic {
public:
    explicit SplitterLogic(SplitterHost& host) : host_(host) {}

    // Properties.
    OleColor BackColor() const { return surfaceBackColor_; }  // the shadow colour while dragging
    void SetBackColor(OleColor NewValue);
    QString Control1() const { return mControl1; }
    void SetControl1(const QString& sNewValue);
    QString Control2() const { return mControl2; }
    void SetControl2(const QString& sNewValue);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool bNewValue);
    long Offset() const { return mOffset; }
    void SetOffset(long lNewValue);
    std::optional<QCursor> MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const std::optional<QCursor>& NewValue);
    int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(long NewValue);  // ControlError 6 or 380 when refused
    bool IconChanged() const { return mIconChanged; }

    ZVOrientationConstants Orientation() const { return mOrientation; }
    bool Dragging() const { return mDragging; }

    // Surface events. Button: 1 left, 2 right, 4 middle; x and y in pixels of
    // the bar.
    void Resize(int widthPixels, int heightPixels);
    void Press(short button, short shift, float x, float y);
    void Move(short button, short shift, float x, float y);
    void Release(short button, short shift, float x, float y);
    // Ends a drag without events, restores the colour and lays the controls out.
    void Refresh();
    // The container changed one of its ambient properties ("ScaleUnits").
    void AmbientChanged(const QString& name);
    void ResizeControls();

    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

private:
    void SetOrientation(ZVOrientationConstants orientation);
    bool DragStep(float x, float y);

    SplitterHost& host_;
    OleColor surfaceBackColor_ = kSysButtonFace;
    bool enabled_ = true;
    int16_t mousePointer_ = kMousePointerCustom;
    std::optional<QCursor> mouseIcon_ = SplitLeftRightCursor();

    OleColor mBackColor = kSysButtonFace;
    QString mControl1;
    QString mControl2;
    long mOffset = 1;
    bool mDragging = false;
    long mGrabPoint = 0;
    long mStartPosition = 0;
    ZVOrientationConstants mOrientation = zvVertical;
    bool mInMouseMove = false;
    int mScaleMode = vbTwips;
    bool mIconChanged = false;
};

}  // namespace zvcomctl
