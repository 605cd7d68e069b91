#pragma once
// ZVButton: a flat picture button. It shows one picture (a bitmap or an
// icon) centred on its back colour, raised while the pointer is over it,
// sunken while the left button is held inside it; releasing inside, or Space
// or Enter, raises Click. Disabled, its picture is drawn engraved.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/logic/buttonlogic.h"

class QNetworkAccessManager;

namespace zvcomctl {

// Fetches a picture from a file path or an address for the button, without
// blocking; done is called later on the same thread, with nullopt for
// anything that is no picture. Returns false when the read cannot start.
class ZVCOMCTL_EXPORT PictureReader {
public:
    virtual ~PictureReader() = default;
    virtual bool Start(const QString& target, QObject* context,
                       std::function<void(std::optional<StdPicture>)> done) = 0;
};

// Files and file: URLs from disk, http and https through the network.
class ZVCOMCTL_EXPORT DefaultPictureReader : public PictureReader {
public:
    DefaultPictureReader();
    ~DefaultPictureReader() override;
    bool Start(const QString& target, QObject* context,
               std::function<void(std::optional<StdPicture>)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace zvcomctl

class ZVCOMCTL_EXPORT ZVButton : public QWidget,
                                 private zvcomctl::EventRelay<ZVButton, zvcomctl::ButtonHost> {
    Q_OBJECT
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE SetToolTipText)
    Q_PROPERTY(bool UseMaskColor READ UseMaskColor WRITE SetUseMaskColor)
    Q_PROPERTY(QString URLPicture READ URLPicture WRITE SetURLPicture)

public:
    // A new instance, as freshly placed: InitProperties has run. A reader may
    // be passed for URLPicture; without one the button reads files and web
    // addresses itself.
    explicit ZVButton(QWidget* parent = nullptr, std::shared_ptr<zvcomctl::PictureReader> reader = nullptr);

    QString ToolTipText() const { return logic_.ToolTipText(); }
    void SetToolTipText(const QString& text) { logic_.SetToolTipText(text); }
    zvcomctl::OleColor MaskColor() const { return logic_.MaskColor(); }
    void SetMaskColor(zvcomctl::OleColor c) { logic_.SetMaskColor(c); }
    bool UseMaskColor() const { return logic_.UseMaskColor(); }
    void SetUseMaskColor(bool on) { logic_.SetUseMaskColor(on); }
    zvcomctl::OleColor BackColor() const { return logic_.BackColor(); }
    void SetBackColor(zvcomctl::OleColor c) { logic_.SetBackColor(c); }
    const std::optional<zvcomctl::StdPicture>& Picture() const { return logic_.Picture(); }
    // ControlError 0x80040064 in a designer for a picture that is neither a
    // bitmap nor an icon; at run time such a picture is ignored.
    void SetPicture(const std::optional<zvcomctl::StdPicture>& p) { logic_.SetPicture(p); }
    bool Enabled() const { return logic_.Enabled(); }
    void SetEnabled(bool on);
    // Where the picture is read from (a file or an address); a saved address
    // wins over a saved picture.
    QString URLPicture() const { return logic_.URLPicture(); }
    void SetURLPicture(const QString& target) { logic_.SetURLPicture(target); }
    int16_t State() const { return logic_.State(); }

    void Aboutbox();

    // Designer (false) or run time (true, the default). Set it before the
    // properties are read.
    void SetUserMode(bool userMode);

    void InitProperties();
    void ReadProperties(const zvcomctl::PropertyBag& bag);
    void WriteProperties(zvcomctl::PropertyBag& bag) const { logic_.WriteProperties(bag); }

signals:
    void Click();
    void MouseEnter();
    void MouseExit();
    // A handler may change KeyCode; 0 keeps Space or Enter from clicking.
    void KeyDown(short& KeyCode, short Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short Shift);
    void MouseUp(short Button, short Shift, float x, float y);
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseMove(short Button, short Shift, float x, float y);
    void PropertyChanged(const QString& PropertyName);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // ButtonHost
    bool UserMode() const override { return userMode_; }
    QSize ClientSize() const override { return size(); }
    bool TabStop() const override { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool on) override { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }
    void Repaint() override { update(); }
    bool StartPictureRead(const QString& target) override;

    zvcomctl::ButtonLogic logic_{*this};
    std::shared_ptr<zvcomctl::PictureReader> reader_;
    bool userMode_ = true;
};
