#pragma once
// ZVLabel: a label that behaves like a link. While the pointer is over it,
// it shows its hover colours and font; a left click, Space or Enter, or its
// access key (Alt and the letter after "&" in the caption) raises Click and
// opens its URL with the desktop's default handler.
#include <QWidget>
#include <optional>

#include "controls/logic/labellogic.h"

class QShortcut;

class ZVCOMCTL_EXPORT ZVLabel : public QWidget, private zvcomctl::EventRelay<ZVLabel, zvcomctl::LabelHost> {
    Q_OBJECT
    // What a form designer sets and a saved form keeps: the persisted
    // properties, through the same setters that loading a form uses.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(zvcomctl::AlignmentConstants Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(QFont HoverFont READ HoverFont WRITE SetHoverFont)
    Q_PROPERTY(QColor BackColor READ BackColorDesigned WRITE SetBackColorDesigned)
    Q_PROPERTY(QColor ForeColor READ ForeColorDesigned WRITE SetForeColorDesigned)
    Q_PROPERTY(QColor HoverBackColor READ HoverBackColorDesigned WRITE SetHoverBackColorDesigned)
    Q_PROPERTY(QColor HoverForeColor READ HoverForeColorDesigned WRITE SetHoverForeColorDesigned)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)

public:
    // A new instance: its properties start as on a freshly placed label; its
    // object name is its caption, also when the name is given later, until
    // another caption is set.
    explicit ZVLabel(QWidget* parent = nullptr);

    zvcomctl::AlignmentConstants Alignment() const {
        return zvcomctl::AlignmentConstants(logic_.Alignment());
    }
    void SetAlignment(long NewAlign) { logic_.SetAlignment(NewAlign); }
    bool AutoSize() const { return logic_.AutoSize(); }
    void SetAutoSize(bool NewAutoSize) { logic_.SetAutoSize(NewAutoSize); }
    zvcomctl::OleColor BackColor() const { return logic_.BackColor(); }
    void SetBackColor(zvcomctl::OleColor NewBackColor) { logic_.SetBackColor(NewBackColor); }
    QString Caption() const { return logic_.Caption(); }
    void SetCaption(const QString& NewCaption) { logic_.SetCaption(NewCaption); }
    bool Enabled() const { return logic_.Enabled(); }
    void SetEnabled(bool NewState);
    QFont Font() const { return logic_.Font(); }
    void SetFont(const QFont& NewFont) { logic_.SetFont(NewFont); }
    zvcomctl::OleColor ForeColor() const { return logic_.ForeColor(); }
    void SetForeColor(zvcomctl::OleColor NewForeColor) { logic_.SetForeColor(NewForeColor); }
    zvcomctl::OleColor HoverBackColor() const { return logic_.HoverBackColor(); }
    void SetHoverBackColor(zvcomctl::OleColor c) { logic_.SetHoverBackColor(c); }
    QFont HoverFont() const { return logic_.HoverFont(); }
    void SetHoverFont(const QFont& f) { logic_.SetHoverFont(f); }
    zvcomctl::OleColor HoverForeColor() const { return logic_.HoverForeColor(); }
    void SetHoverForeColor(zvcomctl::OleColor c) { logic_.SetHoverForeColor(c); }
    std::optional<QCursor> MouseIcon() const { return logic_.MouseIcon(); }
    void SetMouseIcon(const std::optional<QCursor>& icon) { logic_.SetMouseIcon(icon); }
    int16_t MousePointer() const { return logic_.MousePointer(); }
    void SetMousePointer(long value) { logic_.SetMousePointer(value); }
    QString URL() const { return logic_.URL(); }
    void SetURL(const QString& NewURL) { logic_.SetURL(NewURL); }
    ZV_DESIGNED_COLOR(BackColor)
    ZV_DESIGNED_COLOR(ForeColor)
    ZV_DESIGNED_COLOR(HoverBackColor)
    ZV_DESIGNED_COLOR(HoverForeColor)
    QString AccessKey() const { return logic_.AccessKey(); }
    bool Hovering() const { return logic_.Hovering(); }

    void Aboutbox();
    void Refresh() { logic_.Refresh(); }

    // Designer (false) or run time (true, the default).
    void SetUserMode(bool userMode) { userMode_ = userMode; }

    void InitProperties(const zvcomctl::AmbientProperties& ambient) { logic_.InitProperties(ambient); }
    void ReadProperties(const zvcomctl::PropertyBag& bag, const zvcomctl::AmbientProperties& ambient) {
        logic_.ReadProperties(bag, ambient);
    }
    void WriteProperties(zvcomctl::PropertyBag& bag, const zvcomctl::AmbientProperties& ambient) const {
        logic_.WriteProperties(bag, ambient);
    }
    void InitProperties() { InitProperties(zvcomctl::AmbientOf(this)); }
    void ReadProperties(const zvcomctl::PropertyBag& bag) { ReadProperties(bag, zvcomctl::AmbientOf(this)); }
    void WriteProperties(zvcomctl::PropertyBag& bag) const {
        WriteProperties(bag, zvcomctl::AmbientOf(this));
    }

signals:
    void Click();
    void MouseEnter();
    void MouseExit();
    // A handler may change KeyCode; 0 keeps Space or Enter from clicking.
    void KeyDown(short& KeyCode, short Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short Shift);
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseUp(short Button, short Shift, float x, float y);
    // Every pointer move the label receives, after its hover tracking.
    void MouseMove(short Button, short Shift, float x, float y);
    void PropertyChanged(const QString& PropertyName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // LabelHost
    bool UserMode() const override { return userMode_; }
    bool TabStop() const override { return focusPolicy() & Qt::TabFocus; }
    QSize TextExtent(const QString& text, const QFont& font) const override;
    void SetSize(const QSize& pixels) override { resize(pixels); }
    void LookChanged() override;
    void AccessKeyChanged(const QString& key) override;
    void OpenUrl(const QString& url) override;

    zvcomctl::LabelLogic logic_{*this};
    QShortcut* accessKey_ = nullptr;
    bool userMode_ = true;
};
