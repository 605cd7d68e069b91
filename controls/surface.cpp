#include "controls/zvcomctl.h"

#include "controls/eventrelay.h"

#include <QWidget>
#include <cmath>

namespace zvcomctl {

ControlError::ControlError(long number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number) {}

int16_t ToInt16(long value) {
    if (value < -32768 || value > 32767) throw ControlError(kErrOverflow, "Overflow");
    return int16_t(value);
}

long RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is to-nearest-even.
    return long(std::nearbyint(value));
}

namespace {

// Twips in one unit of a scale mode, per axis; 0 for a mode without a
// fixed size (user).
double TwipsPerUnit(int mode, Axis axis) {
    switch (mode) {
        case vbTwips:
            return 1.0;
        case vbPoints:
            return 20.0;
        case vbPixels:
            return kTwipsPerPixel;
        case vbCharacters:
            return axis == Axis::Horizontal ? 120.0 : 240.0;
        case vbInches:
            return 1440.0;
        case vbMillimeters:
            return 1440.0 / 25.4;
        case vbCentimeters:
            return 1440.0 / 2.54;
        default:
            return 0.0;
    }
}

}  // namespace

std::optional<double> ConvertScale(double value, int fromMode, int toMode, Axis axis) {
    if (fromMode == toMode) return value;
    const double from = TwipsPerUnit(fromMode, axis);
    const double to = TwipsPerUnit(toMode, axis);
    if (from == 0.0 || to == 0.0) return std::nullopt;
    return value * from / to;
}

int16_t CheckMousePointer(long value) {
    const int16_t v = ToInt16(value);
    if ((v < 0 || v > 15) && v != kMousePointerCustom)
        throw ControlError(kErrInvalidPropertyValue, "Invalid property value");
    return v;
}

std::optional<QCursor> CursorFor(int mousePointer, const std::optional<QCursor>& mouseIcon) {
    switch (mousePointer) {
        case 0:
            return std::nullopt;
        case 1:
            return QCursor(Qt::ArrowCursor);
        case 2:
            return QCursor(Qt::CrossCursor);
        case 3:
            return QCursor(Qt::IBeamCursor);
        case 4:
            return QCursor(Qt::ArrowCursor);  // icon: Windows draws a small square
        case 5:
            return QCursor(Qt::SizeAllCursor);
        case 6:
            return QCursor(Qt::SizeBDiagCursor);
        case 7:
            return QCursor(Qt::SizeVerCursor);
        case 8:
            return QCursor(Qt::SizeFDiagCursor);
        case 9:
            return QCursor(Qt::SizeHorCursor);
        case 10:
            return QCursor(Qt::UpArrowCursor);
        case 11:
            return QCursor(Qt::WaitCursor);
        case 12:
            return QCursor(Qt::ForbiddenCursor);
        case 13:
            return QCursor(Qt::BusyCursor);
        case 14:
            return QCursor(Qt::WhatsThisCursor);
        case 15:
            return QCursor(Qt::SizeAllCursor);
        case kMousePointerCustom:
            return mouseIcon;
        default:
            return std::nullopt;
    }
}

// The desktop's own cursor shapes stand in for the library's cursor
// resources, so the controls look at home in any cursor theme.
QCursor HandCursor() {
    return QCursor(Qt::PointingHandCursor);
}
QCursor SplitLeftRightCursor() {
    return QCursor(Qt::SplitHCursor);
}
QCursor SplitUpDownCursor() {
    return QCursor(Qt::SplitVCursor);
}

short ButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

short ButtonsCode(Qt::MouseButtons buttons) {
    short b = 0;
    if (buttons & Qt::LeftButton) b |= 1;
    if (buttons & Qt::RightButton) b |= 2;
    if (buttons & Qt::MiddleButton) b |= 4;
    return b;
}

short ShiftCode(Qt::KeyboardModifiers modifiers) {
    short s = 0;
    if (modifiers & Qt::ShiftModifier) s |= 1;
    if (modifiers & Qt::ControlModifier) s |= 2;
    if (modifiers & Qt::AltModifier) s |= 4;
    return s;
}

short KeyCodeOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return short(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return short(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return short(112 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

void ApplyMousePointer(QWidget* widget, int mousePointer, const std::optional<QCursor>& mouseIcon) {
    if (auto c = CursorFor(mousePointer, mouseIcon))
        widget->setCursor(*c);
    else
        widget->unsetCursor();
}

}  // namespace zvcomctl
