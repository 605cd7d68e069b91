#pragma once
// ZVFolderBar: a caption strip for the head of a pane: a bold caption at the
// left and, at the right, an optional small text and an icon from an image
// list on the same form. With HighLight on, the caption is also a latching
// drop-down button: raised under the pointer, sunk by a left press, which
// raises Click and leaves it pressed until the next press on the bar or
// until the host sets Value back to zvUnpressed.
#include <QWidget>

#include "controls/logic/folderbarlogic.h"

class ZVCOMCTL_EXPORT ZVFolderBar : public QWidget, private zvcomctl::FolderBarHost {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool HighLight READ HighLight WRITE SetHighLight)
    Q_PROPERTY(QString IconCaption READ IconCaption WRITE SetIconCaption)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)

public:
    // A new instance, as freshly placed: its object name is its caption, also
    // when the name is given later, until another caption is set.
    explicit ZVFolderBar(QWidget* parent = nullptr);

    QString Caption() const { return logic_.Caption(); }
    void SetCaption(const QString& c) { logic_.SetCaption(c); }
    bool HighLight() const { return logic_.HighLight(); }
    void SetHighLight(bool on) { logic_.SetHighLight(on); }
    QString IconCaption() const { return logic_.IconCaption(); }
    void SetIconCaption(const QString& t) { logic_.SetIconCaption(t); }
    // An image list, or none to take it away; another object is ignored.
    ZVImageList* Icons() { return logic_.Icons(); }
    void SetIcons(QObject* list) { logic_.SetIcons(list); }
    QVariant Image() const { return logic_.Image(); }
    void SetImage(const QVariant& image) { logic_.SetImage(image); }
    std::optional<QCursor> MouseIcon() const { return logic_.MouseIcon(); }
    void SetMouseIcon(const std::optional<QCursor>& icon) { logic_.SetMouseIcon(icon); }
    int16_t MousePointer() const { return logic_.MousePointer(); }
    void SetMousePointer(long value) { logic_.SetMousePointer(value); }
    ZVFolderBarValueConstants Value() const { return logic_.Value(); }
    void SetValue(long value) { logic_.SetValue(value); }
    QList<QWidget*> ParentControls() const { return zvcomctl::ParentControls(this); }

    void Refresh() { logic_.Refresh(); }
    void Aboutbox();

    void InitProperties() { logic_.InitProperties(zvcomctl::AmbientOf(this)); }
    void ReadProperties(const zvcomctl::PropertyBag& bag) {
        logic_.ReadProperties(bag, zvcomctl::AmbientOf(this));
    }
    void WriteProperties(zvcomctl::PropertyBag& bag) const {
        logic_.WriteProperties(bag, zvcomctl::AmbientOf(this));
    }

signals:
    void Click();
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseMove(short Button, short Shift, float x, float y);
    void MouseUp(short Button, short Shift, float x, float y);
    void PropertyChanged(const QString& PropertyName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSize ClientSize() const override { return size(); }
    int TextWidth(const QString& text, const QFont& font) const override;
    ZVImageList* FindImageList(const QString& name) const override {
        return zvcomctl::FindImageList(this, name);
    }
    void Repaint() override;
    void RaiseClick() override { emit Click(); }
    void RaiseMouseDown(short b, short s, float x, float y) override { emit MouseDown(b, s, x, y); }
    void RaiseMouseMove(short b, short s, float x, float y) override { emit MouseMove(b, s, x, y); }
    void RaiseMouseUp(short b, short s, float x, float y) override { emit MouseUp(b, s, x, y); }
    void RaisePropertyChanged(const QString& name) override { emit PropertyChanged(name); }

    zvcomctl::FolderBarLogic logic_{*this};
};
