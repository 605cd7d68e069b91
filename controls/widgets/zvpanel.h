#pragma once
// ZVPanel: a flat rectangle with a one-pixel 3-D edge and an optional
// one-line caption; other widgets may be placed on it.
#include <QFont>
#include <QWidget>
#include <optional>

#include "controls/propertybag.h"
#include "controls/zvcomctl.h"

namespace zvcomctl {

// The panel's picture, apart from the widget so that it can be checked
// pixel by pixel. Never clears: the background is filled before.
struct PanelLook {
    QString Caption;
    QFont Font;
    QColor ForeColor;
    Qt::Alignment TextAlign = Qt::AlignHCenter;
    bool Raised = true;  // style 1; any other style draws the sunken edge
    QColor Highlight;    // 3-D highlight
    QColor Shadow;       // button shadow
};
ZVCOMCTL_EXPORT void PaintPanel(QPainter& painter, const QSize& size, const PanelLook& look);

}  // namespace zvcomctl

class ZVCOMCTL_EXPORT ZVPanel : public QWidget {
    Q_OBJECT
    // What a form designer sets and a saved form keeps.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(zvcomctl::ZVPanelStyleConstants Style READ Style WRITE SetStyle)
    Q_PROPERTY(zvcomctl::AlignmentConstants Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(QColor BackColor READ BackColorDesigned WRITE SetBackColorDesigned)
    Q_PROPERTY(QColor ForeColor READ ForeColorDesigned WRITE SetForeColorDesigned)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)

public:
    // A new instance: its properties start as on a freshly placed panel; its
    // object name is its caption, also when the name is given later, until
    // another caption is set.
    explicit ZVPanel(QWidget* parent = nullptr);

    // Alignment: 0 left, 1 right, 2 centre; other values are kept but leave the
    // drawing alignment as it was. Outside 16 bits: ControlError 6.
    zvcomctl::AlignmentConstants Alignment() const { return zvcomctl::AlignmentConstants(mAlignment); }
    void SetAlignment(long NewAlign);

    zvcomctl::OleColor BackColor() const { return backColor_; }
    void SetBackColor(zvcomctl::OleColor NewBackColor);

    QString Caption() const { return mCaption; }
    void SetCaption(const QString& NewCaption);

    // Copies bold, italic, family, underline, size and strike-out into the
    // panel's own font (weight beyond bold is not copied).
    QFont Font() const { return mFont; }
    void SetFont(const QFont& NewFont);

    zvcomctl::OleColor ForeColor() const { return mForeColor; }
    void SetForeColor(zvcomctl::OleColor NewForeColor);
    ZV_DESIGNED_COLOR(BackColor)
    ZV_DESIGNED_COLOR(ForeColor)

    std::optional<QCursor> MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const std::optional<QCursor>& NewMouseIcon);

    int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(long NewMousePointer);  // ControlError 6 or 380 when refused

    zvcomctl::ZVPanelStyleConstants Style() const { return zvcomctl::ZVPanelStyleConstants(mStyle); }
    void SetStyle(int32_t NewStyle);

    void Aboutbox();
    void Refresh();

    // Persistence through the host's property bag.
    void InitProperties(const zvcomctl::AmbientProperties& ambient);
    void ReadProperties(const zvcomctl::PropertyBag& bag, const zvcomctl::AmbientProperties& ambient);
    void WriteProperties(zvcomctl::PropertyBag& bag, const zvcomctl::AmbientProperties& ambient) const;
    void InitProperties() { InitProperties(zvcomctl::AmbientOf(this)); }
    void ReadProperties(const zvcomctl::PropertyBag& bag) { ReadProperties(bag, zvcomctl::AmbientOf(this)); }
    void WriteProperties(zvcomctl::PropertyBag& bag) const {
        WriteProperties(bag, zvcomctl::AmbientOf(this));
    }

signals:
    void Click();
    void DblClick();
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseMove(short Button, short Shift, float x, float y);
    void MouseUp(short Button, short Shift, float x, float y);
    // A persisted property was set (the host's cue to save its form).
    void PropertyChanged(const QString& PropertyName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyFont();

    int16_t mAlignment = 2;
    Qt::Alignment mTextAlign = Qt::AlignHCenter;
    QString mCaption;
    bool captionSet_ = false;
    QFont mFont;
    zvcomctl::OleColor mForeColor = zvcomctl::kSysButtonText;
    zvcomctl::OleColor backColor_ = zvcomctl::kSysButtonFace;
    int32_t mStyle = zvcomctl::zvRaised;
    int16_t mousePointer_ = 0;
    std::optional<QCursor> mouseIcon_;
};
