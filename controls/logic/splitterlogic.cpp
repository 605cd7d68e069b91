/*
 * Turns mouse events on the bar into a drag that moves the bar through SplitterHost, then resizes
 * the two named sibling controls around it. Press records where the pointer grabbed the bar and
 * where the bar started, then sets mDragging. Each Move runs DragStep, which checks the new place
 * against the container and both controls before moving the bar. Release or Refresh ends the drag,
 * restores the saved colour and calls ResizeControls. A host query that returns nullopt ends the
 * step through StepFailed, so the bar does not move.
 */
#include "controls/logic/splitterlogic.h"

namespace zvcomctl {

namespace {

// Thrown inside a step to end it quietly: a step ends at its first failure
// and leaves the controls as they were.
struct StepFailed {};

// Unwraps a host answer; an empty optional throws StepFailed, which Move catches around DragStep,
// so the rest of that step is skipped.
template <typename T>
T Need(const std::optional<T>& value) {
    if (!value) throw StepFailed{};
    return *value;
}

}  // namespace

// Writes both the saved colour and the shown one, so a colour set during a drag shows at once and
// Release keeps it.
void SplitterLogic::SetBackColor(OleColor NewValue) {
    mBackColor = NewValue;
    surfaceBackColor_ = NewValue;
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("BackColor"));
}

void SplitterLogic::SetControl1(const QString& sNewValue) {
    mControl1 = sNewValue;
    ResizeControls();
    host_.RaisePropertyChanged(QStringLiteral("Control1"));
}

void SplitterLogic::SetControl2(const QString& sNewValue) {
    mControl2 = sNewValue;
    ResizeControls();
    host_.RaisePropertyChanged(QStringLiteral("Control2"));
}

void SplitterLogic::SetEnabled(bool bNewValue) {
    enabled_ = bNewValue;
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("Enabled"));
}

// Offset is the gap, in container units, between the bar and each control; ResizeControls applies
// it at once.
void SplitterLogic::SetOffset(long lNewValue) {
    mOffset = lNewValue;
    ResizeControls();
    host_.RaisePropertyChanged(QStringLiteral("Offset"));
}

void SplitterLogic::SetMouseIcon(const std::optional<QCursor>& NewValue) {
    mouseIcon_ = NewValue;
    mIconChanged = true;
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("MouseIcon"));
}

// CheckMousePointer may throw ControlError; then nothing is stored and no event is raised.
void SplitterLogic::SetMousePointer(long NewValue) {
    mousePointer_ = CheckMousePointer(NewValue);
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("MousePointer"));
}

// Unless the user has set an icon, the cursor follows the orientation: a horizontal bar gets
// up-down and a vertical bar gets left-right. Raises no PropertyChanged.
void SplitterLogic::SetOrientation(ZVOrientationConstants orientation) {
    mOrientation = orientation;
    if (!mIconChanged) {
        mousePointer_ = kMousePointerCustom;
        mouseIcon_ = orientation == zvHorizontal ? SplitUpDownCursor() : SplitLeftRightCursor();
    }
    host_.LookChanged();
}

// For example, 4×100 pixels gives vertical and 100×4 gives horizontal.
void SplitterLogic::Resize(int widthPixels, int heightPixels) {
    // Taller than wide moves left and right; a square bar is horizontal.
    SetOrientation(heightPixels > widthPixels ? zvVertical : zvHorizontal);
}

// Only the left button starts a drag, but MouseDown is raised for every button. The shown colour
// is saved before the shadow colour replaces it, and Release restores it. The grab point is in bar
// pixels along the moving axis. The start position is in container units, and Release compares
// against it.
void SplitterLogic::Press(short button, short shift, float x, float y) {
    if (button == 1) {
        try {
            mBackColor = BackColor();
            surfaceBackColor_ = kSysButtonShadow;
            host_.LookChanged();
            host_.BringToFront();
            const Bounds bar = host_.Bar();
            if (mOrientation == zvVertical) {
                mGrabPoint = RoundHalfEven(x);
                mStartPosition = RoundHalfEven(bar.Left);
            } else {
                mGrabPoint = RoundHalfEven(y);
                mStartPosition = RoundHalfEven(bar.Top);
            }
            mDragging = true;
        } catch (const StepFailed&) {
        }
    }
    host_.RaiseMouseDown(button, shift, x, y);
}

// Moves the bar by the pointer's offset from the grab point and returns true only when it moved.
// The bar follows the pointer, so an offset of zero means there is nothing to do. Example: grab at
// 3 and pointer at 8 is 5 pixels; if that converts to 75 units and the bar's Left is 1200, the
// candidate is 1275.
bool SplitterLogic::DragStep(float x, float y) {
    const bool vertical = mOrientation == zvVertical;
    const float pointer = vertical ? x : y;
    if (RoundHalfEven(pointer) == mGrabPoint) return false;
    const Bounds bar = host_.Bar();
    const long current = RoundHalfEven(vertical ? bar.Left : bar.Top);
    const int mode = Need(host_.ScaleMode());
    const double moved = Need(ConvertScale(double(pointer) - double(mGrabPoint), vbPixels, mode,
                                           vertical ? Axis::Horizontal : Axis::Vertical));
    const long candidate = RoundHalfEven(moved + double(current));
    // A rejected candidate leaves the bar in place, and the next event measures again from the
    // same position.
    if (candidate < 0) return false;
    // The vertical bar may touch the right edge; the horizontal bar stays one
    // unit above the bottom edge.
    if (vertical) {
        // Example: with ScaleWidth 5000 and bar Width 60, 4940 passes and 4941 fails. With
        // ScaleHeight 3000 and Height 60, 2939 passes and 2940 fails.
        if (double(candidate) + bar.Width > Need(host_.ScaleWidth())) return false;
    } else {
        if (!(double(candidate) + bar.Height < Need(host_.ScaleHeight()))) return false;
    }
    // Keeps the candidate at least Offset past control 1's near edge, so ResizeControls never
    // gives it a negative extent. A name that is not found skips this check.
    if (auto c1 = host_.Control(mControl1)) {
        if (double(candidate - mOffset) < (vertical ? c1->Left : c1->Top)) return false;
    }
    // Keeps the bar's far edge plus Offset within control 2's far edge, so its new extent is zero
    // or more.
    if (auto c2 = host_.Control(mControl2)) {
        const double farEdge = vertical ? c2->Left + c2->Width : c2->Top + c2->Height;
        if (double(candidate) + (vertical ? bar.Width : bar.Height) + double(mOffset) > farEdge) return false;
    }
    if (vertical)
        host_.SetBarLeft(candidate);
    else
        host_.SetBarTop(candidate);
    return true;
}

void SplitterLogic::Move(short button, short shift, float x, float y) {
    if (mDragging) {
        try {
            DragStep(x, y);
        } catch (const StepFailed&) {
        }
    }
    // A handler that lets window events through must not get a second
    // MouseMove while it still runs.
    if (!mInMouseMove) {
        mInMouseMove = true;
        host_.RaiseMouseMove(button, shift, x, y);
        mInMouseMove = false;
    }
}

// Any button ends a drag, and a release without a drag raises nothing. SplitterMoved follows
// MouseUp only when the rounded position differs from mStartPosition.
void SplitterLogic::Release(short button, short shift, float x, float y) {
    if (!mDragging) return;
    mDragging = false;
    surfaceBackColor_ = mBackColor;
    host_.LookChanged();
    ResizeControls();
    host_.RaiseMouseUp(button, shift, x, y);
    const Bounds bar = host_.Bar();
    const long now = RoundHalfEven(mOrientation == zvVertical ? bar.Left : bar.Top);
    if (now != mStartPosition) host_.RaiseSplitterMoved();
}

void SplitterLogic::Refresh() {
    mDragging = false;
    surfaceBackColor_ = mBackColor;
    host_.LookChanged();
    ResizeControls();
}

// Control 1 keeps its near edge and ends Offset before the bar. For example, bar Left 500, control
// Left 100 and Offset 1 give a width of 399. Control 2 then starts at 500+60+1=561 for a bar 60
// wide. If its far edge is 1000, its width becomes 439.
void SplitterLogic::ResizeControls() {
    // In a designer the bar lays nothing out.
    if (!host_.UserMode()) return;
    const Bounds bar = host_.Bar();
    const bool vertical = mOrientation == zvVertical;
    if (auto c1 = host_.Control(mControl1)) {
        const double extent =
            vertical ? bar.Left - c1->Left - double(mOffset) : bar.Top - c1->Top - double(mOffset);
        const bool ok =
            vertical ? host_.SetControlWidth(mControl1, extent) : host_.SetControlHeight(mControl1, extent);
        // If control 1 refuses its extent, control 2 is left untouched.
        if (!ok) return;
    }
    auto c2 = host_.Control(mControl2);
    if (!c2) return;
    // The far edge of the second control stays where it was.
    const float newStart =
        float(vertical ? bar.Left + bar.Width + double(mOffset) : bar.Top + bar.Height + double(mOffset));
    const float newExtent =
        float(vertical ? c2->Left + c2->Width - double(newStart) : c2->Top + c2->Height - double(newStart));
    if (vertical) {
        // The extent is set only after the new start was accepted.
        if (host_.SetControlLeft(mControl2, newStart)) host_.SetControlWidth(mControl2, newExtent);
    } else {
        if (host_.SetControlTop(mControl2, newStart)) host_.SetControlHeight(mControl2, newExtent);
    }
}

// Converts Offset from the previous mode to the new one. If the conversion fails, the number stays
// but mScaleMode still moves on. Offset's PropertyChanged is raised whether the mode is known or
// not.
void SplitterLogic::AmbientChanged(const QString& name) {
    if (name.compare(QStringLiteral("ScaleUnits"), Qt::CaseInsensitive) != 0) return;
    // The gap keeps its physical size in the new units.
    if (auto mode = host_.ScaleMode()) {
        if (auto v = ConvertScale(double(mOffset), mScaleMode, *mode,
                                  mOrientation == zvVertical ? Axis::Horizontal : Axis::Vertical))
            mOffset = RoundHalfEven(*v);
        mScaleMode = *mode;
    }
    host_.RaisePropertyChanged(QStringLiteral("Offset"));
}

// The default Offset is one pixel expressed in the container's units, measured on the horizontal
// axis.
void SplitterLogic::InitProperties() {
    const auto mode = host_.ScaleMode();
    if (mode) {
        if (auto v = ConvertScale(1.0, vbPixels, *mode, Axis::Horizontal)) mOffset = RoundHalfEven(*v);
        mScaleMode = *mode;
    }
    mBackColor = kSysButtonFace;
    surfaceBackColor_ = kSysButtonFace;
    mousePointer_ = kMousePointerCustom;
    mouseIcon_ = SplitLeftRightCursor();
    mControl1.clear();
    mControl2.clear();
    mIconChanged = false;
    host_.LookChanged();
}

// The defaults match the ones WriteProperties uses, so a missing key reads back as the value that
// was left out. The icon is read only when IconChanged was stored. A refused MousePointer keeps
// its current value. Offset is taken as stored, without conversion.
void SplitterLogic::ReadProperties(const PropertyBag& bag) {
    mBackColor = bag.ReadColor(QStringLiteral("BackColor"), kSysButtonFace);
    surfaceBackColor_ = mBackColor;
    mControl1 = bag.ReadString(QStringLiteral("Control1"), QString());
    mControl2 = bag.ReadString(QStringLiteral("Control2"), QString());
    enabled_ = bag.ReadBool(QStringLiteral("Enabled"), true);
    mOffset = bag.ReadLong(QStringLiteral("Offset"), 1);
    mIconChanged = bag.ReadBool(QStringLiteral("IconChanged"), false);
    if (mIconChanged) mouseIcon_ = bag.ReadCursor(QStringLiteral("MouseIcon"), std::nullopt);
    try {
        mousePointer_ = CheckMousePointer(bag.ReadLong(QStringLiteral("MousePointer"), kMousePointerCustom));
    } catch (const ControlError&) {
    }
    if (auto mode = host_.ScaleMode()) mScaleMode = *mode;
    host_.LookChanged();
}

// Each write removes its key when the value equals the default.
void SplitterLogic::WriteProperties(PropertyBag& bag) const {
    bag.WriteColor(QStringLiteral("BackColor"), BackColor(), kSysButtonFace);
    bag.WriteString(QStringLiteral("Control1"), mControl1, QString());
    bag.WriteString(QStringLiteral("Control2"), mControl2, QString());
    bag.WriteBool(QStringLiteral("Enabled"), enabled_, true);
    bag.WriteLong(QStringLiteral("Offset"), mOffset, 1);
    bag.WriteBool(QStringLiteral("IconChanged"), mIconChanged, false);
    if (mIconChanged) bag.WriteCursor(QStringLiteral("MouseIcon"), mouseIcon_, std::nullopt);
    bag.WriteLong(QStringLiteral("MousePointer"), mousePointer_, kMousePointerCustom);
}

}  // namespace zvcomctl
