#pragma once
// What every control of the library shares: the export macro, OLE colours,
// screen units, mouse pointers and the error that property accessors raise.
//
// Members: a control's private state keeps the names its design gives it
// (mCaption, mStyle); every other member ends in an underscore.
#include <QtCore/qglobal.h>
#include <QColor>
#include <QCursor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "controls/twips.h"

#if defined(ZVCOMCTL_BUILD)
#define ZVCOMCTL_EXPORT Q_DECL_EXPORT
#else
#define ZVCOMCTL_EXPORT Q_DECL_IMPORT
#endif

namespace zvcomctl {
// The enumerations below carry their names into a form designer's property
// editor.
Q_NAMESPACE_EXPORT(ZVCOMCTL_EXPORT)

// ---- Errors ---------------------------------------------------------------
// A property accessor that refuses a value raises this, with the number the
// hosts know (6 overflow, 380 invalid property value, 13 type mismatch).
class ZVCOMCTL_EXPORT ControlError : public std::runtime_error {
public:
    ControlError(long number, const QString& description);
    long Number() const { return number_; }
    QString Description() const { return QString::fromStdString(what()); }

private:
    long number_;
};
inline constexpr long kErrOverflow = 6;
inline constexpr long kErrTypeMismatch = 13;
inline constexpr long kErrInvalidPropertyValue = 380;

// Runs one step of a sequence that goes on past a failing step (loading,
// saving, creation defaults): a ControlError ends only this step.
template <typename F>
void SkipFailure(F&& step) {
    try {
        step();
    } catch (const ControlError&) {
    }
}

// Values stored as 16-bit integers: outside that range is an overflow.
ZVCOMCTL_EXPORT int16_t ToInt16(long value);

// ---- OLE colours ----------------------------------------------------------
// 0x00BBGGRR, or 0x80000000 + a system colour index.
using OleColor = uint32_t;
inline constexpr OleColor kSysScrollBar = 0x80000000;
inline constexpr OleColor kSysWindowBackground = 0x80000005;
inline constexpr OleColor kSysWindowFrame = 0x80000006;
inline constexpr OleColor kSysWindowText = 0x80000008;
inline constexpr OleColor kSysAppWorkspace = 0x8000000C;
inline constexpr OleColor kSysHighlight = 0x8000000D;
inline constexpr OleColor kSysHighlightText = 0x8000000E;
inline constexpr OleColor kSysButtonFace = 0x8000000F;
inline constexpr OleColor kSysButtonShadow = 0x80000010;
inline constexpr OleColor kSysGrayText = 0x80000011;
inline constexpr OleColor kSysButtonText = 0x80000012;
inline constexpr OleColor kSys3DHighlight = 0x80000014;
inline constexpr OleColor kSys3DDarkShadow = 0x80000015;
inline constexpr OleColor kSys3DLight = 0x80000016;

inline bool IsSystemColor(OleColor c) {
    return (c & 0xFF000000u) == 0x80000000u;
}
// The colour to draw with: system colours come from the palette's roles.
ZVCOMCTL_EXPORT QColor ToQColor(OleColor color, const QPalette& palette);
// The palette the system colours are taken from when no widget is at hand.
ZVCOMCTL_EXPORT QColor ToQColor(OleColor color);
ZVCOMCTL_EXPORT OleColor FromQColor(const QColor& color);  // plain 0x00BBGGRR

// A colour property as a form designer edits it: shown as the colour it
// draws in; written back unchanged, it keeps a system colour as it was, so a
// saved form stores a plain colour only where one was chosen.
ZVCOMCTL_EXPORT OleColor DesignedColor(const QColor& edited, OleColor current, const QPalette& palette);
#define ZV_DESIGNED_COLOR(Name)                                                                         \
    QColor Name##Designed() const { return zvcomctl::ToQColor(Name(), palette()); }                     \
    void Set##Name##Designed(const QColor& c) { Set##Name(zvcomctl::DesignedColor(c, Name(), palette())); }

// ---- Screen units ----------------------------------------------------------
// Twips and pixels: controls/twips.h.

// The platform's scale modes.
enum ScaleModeConstants : int16_t {
    vbUser = 0,
    vbTwips = 1,
    vbPoints = 2,
    vbPixels = 3,
    vbCharacters = 4,
    vbInches = 5,
    vbMillimeters = 6,
    vbCentimeters = 7,
};
enum class Axis { Horizontal, Vertical };

// Converts a length between two scale modes along one axis. A user scale
// (or an unknown mode) cannot be converted: nullopt.
ZVCOMCTL_EXPORT std::optional<double> ConvertScale(double value, int fromMode, int toMode, Axis axis);

// To the nearest integer, halves to even (banker's rounding, as stored
// forms and their callers expect).
ZVCOMCTL_EXPORT long RoundHalfEven(double value);

// ---- Mouse pointers ---------------------------------------------------------
// 0 default, 1..15 the standard shapes, 99 the control's own mouse icon.
inline constexpr int kMousePointerCustom = 99;
// Raises ControlError 6 outside 16 bits and 380 for a value that is no pointer.
ZVCOMCTL_EXPORT int16_t CheckMousePointer(long value);
// The cursor a widget shows for a pointer value; nullopt for 0 (the parent's)
// or for 99 without an icon.
ZVCOMCTL_EXPORT std::optional<QCursor> CursorFor(int mousePointer, const std::optional<QCursor>& mouseIcon);

// The library's cursors: the pointing hand of the link label and the two
// resize cursors of the splitter.
ZVCOMCTL_EXPORT QCursor HandCursor();
ZVCOMCTL_EXPORT QCursor SplitLeftRightCursor();
ZVCOMCTL_EXPORT QCursor SplitUpDownCursor();

// ---- Alignment ---------------------------------------------------------------
// 0 left justify, 1 right justify, 2 centre.
enum AlignmentConstants : int16_t { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
Q_ENUM_NS(AlignmentConstants)

// ---- The panel's edge --------------------------------------------------------
// Raised, or sunken for any other value.
enum ZVPanelStyleConstants : int32_t { zvInset = 0, zvRaised = 1 };
Q_ENUM_NS(ZVPanelStyleConstants)

// ---- Mouse and keyboard arguments of the events ----------------------------
// Button: 1 left, 2 right, 4 middle (a set of them for moves); Shift: 1 Shift,
// 2 Ctrl, 4 Alt.
ZVCOMCTL_EXPORT short ButtonCode(Qt::MouseButton button);
ZVCOMCTL_EXPORT short ButtonsCode(Qt::MouseButtons buttons);
ZVCOMCTL_EXPORT short ShiftCode(Qt::KeyboardModifiers modifiers);

}  // namespace zvcomctl

class QWidget;
namespace zvcomctl {
// Shows the pointer on a widget (0 hands the choice back to the parent).
ZVCOMCTL_EXPORT void ApplyMousePointer(QWidget* widget, int mousePointer,
                                       const std::optional<QCursor>& mouseIcon);
}  // namespace zvcomctl
