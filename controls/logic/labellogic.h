#pragma once
// The link label's behaviour apart from any widget: hover, clicks by mouse,
// keyboard and access key, the caption's access key, and the persisted
// properties. The widget (or a test) supplies the surroundings through
// LabelHost.
#include <QCursor>
#include <QFont>
#include <QSize>
#include <QString>
#include <optional>

#include "controls/eventrelay.h"
#include "controls/propertybag.h"
#include "controls/zvcomctl.h"

namespace zvcomctl {

// The access key a caption marks: the character after the first "&" that
// is not part of "&&". A caption without a mark keeps the previous key; an
// "&" at the very end gives no key.
ZVCOMCTL_EXPORT QString AccessKeyOf(const QString& caption, const QString& previous);

class ZVCOMCTL_EXPORT LabelHost : public ControlEvents {
public:
    virtual ~LabelHost() = default;
    virtual bool UserMode() const = 0;
    virtual bool TabStop() const = 0;
    // The size of a text in a font, in pixels, and the label's new size.
    virtual QSize TextExtent(const QString& text, const QFont& font) const = 0;
    virtual void SetSize(const QSize& pixels) = 0;
    // Something visible changed: repaint.
    virtual void LookChanged() = 0;
    virtual void AccessKeyChanged(const QString& key) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

class ZVCOMCTL_EXPORT LabelLogic {
public:
    explicit LabelLogic(LabelHost& host) : host_(host) {}

    // Properties.
    int16_t Alignment() const { return alignment_; }
    void SetAlignment(long NewAlign);  // ControlError 6 outside 16 bits
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool NewAutoSize);
    OleColor BackColor() const { return windowBack_; }  // the hover background while hovering
    void SetBackColor(OleColor NewBackColor);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& NewCaption);
    // A new label's caption is its name. Qt names a widget after making it,
    // so until a caption is set (or read from a saved form) the caption
    // follows the name the form gives the control.
    void NameChanged(const QString& name);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool NewState);
    QFont Font() const { return font_; }
    void SetFont(const QFont& NewFont);
    OleColor ForeColor() const { return foreColor_; }
    void SetForeColor(OleColor NewForeColor);
    OleColor HoverBackColor() const { return hoverBack_; }
    void SetHoverBackColor(OleColor NewBackColor) { hoverBack_ = NewBackColor; }
    QFont HoverFont() const { return hoverFont_; }
    void SetHoverFont(const QFont& NewFont) { hoverFont_ = NewFont; }
    OleColor HoverForeColor() const { return hoverFore_; }
    void SetHoverForeColor(OleColor NewForeColor) { hoverFore_ = NewForeColor; }
    std::optional<QCursor> MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const std::optional<QCursor>& NewMouseIcon);
    int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(long NewMousePointer);  // ControlError 6 or 380 when refused
    QString URL() const { return url_; }
    void SetURL(const QString& NewURL);
    void Refresh() { host_.LookChanged(); }

    // What the paint needs.
    QString AccessKey() const { return accessKey_; }
    bool Hovering() const { return hover_; }
    bool Focused() const { return focus_; }
    int16_t BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    QFont WindowFont() const { return windowFont_; }
    Qt::Alignment DrawAlignment() const { return drawAlign_; }
    OleColor TextColor() const;  // grey when disabled at run time, else hover or normal

    // Input. x and y in pixels of the label; the size is the label's.
    void MouseMove(short button, float x, float y, const QSize& size);
    // A pointer move the label received (not the leave notice): hover
    // tracking, then the MouseMove event.
    void PointerMove(short button, short shift, float x, float y, const QSize& size);
    void MouseDown(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    void KeyDown(short keyCode, short shift);
    void KeyPress(short keyAscii);
    void KeyUp(short keyCode, short shift);
    void AccessKeyPress() { DoClick(); }
    void FocusIn();
    void FocusOut();

    void InitProperties(const AmbientProperties& ambient);
    void ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient);
    void WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const;

private:
    void DoClick();
    void ApplyAutoSize();

    LabelHost& host_;
    int16_t alignment_ = 0;
    Qt::Alignment drawAlign_ = Qt::AlignLeft;
    bool autoSize_ = false;
    QString caption_;
    bool captionSet_ = false;
    OleColor backColor_ = kSysButtonFace;
    OleColor windowBack_ = kSysButtonFace;
    OleColor foreColor_ = kSysButtonText;
    bool enabled_ = false;
    OleColor hoverBack_ = kSysButtonFace;
    OleColor hoverFore_ = kSysHighlight;
    QFont hoverFont_;
    QFont font_;
    QFont windowFont_;
    bool hover_ = false;
    bool focus_ = false;
    QString url_;
    bool iconChanged_ = false;
    bool keyClick_ = false;
    int16_t backStyle_ = 1;
    int16_t mousePointer_ = kMousePointerCustom;
    std::optional<QCursor> mouseIcon_ = HandCursor();
    QString accessKey_;
};

}  // namespace zvcomctl
