#pragma once
// ZVSplitter: a thin bar the user drags to move the boundary between two
// sibling widgets. A bar taller than wide moves left and right, any other
// bar up and down.
//
// The container's units are twips (15 per pixel), as on the forms this bar
// comes from, unless the parent widget carries a dynamic property
// "ScaleMode" (3 for pixels, see zvcomctl::ScaleModeConstants). Offset and
// the bounds of the drag are in those units. Control1 and Control2 name
// sibling widgets by objectName, compared without regard to case.
#include <QWidget>
#include <optional>

#include "controls/logic/splitterlogic.h"

class ZVCOMCTL_EXPORT ZVSplitter : public QWidget, private zvcomctl::SplitterHost {
    Q_OBJECT
    // What a form designer sets and a saved form keeps.
    Q_PROPERTY(QString Control1 READ Control1 WRITE SetControl1)
    Q_PROPERTY(QString Control2 READ Control2 WRITE SetControl2)
    Q_PROPERTY(int Offset READ Offset WRITE SetOffset)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QColor BackColor READ BackColorDesigned WRITE SetBackColorDesigned)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)

public:
    explicit ZVSplitter(QWidget* parent = nullptr);

    zvcomctl::OleColor BackColor() const { return logic_.BackColor(); }
    void SetBackColor(zvcomctl::OleColor NewValue) { logic_.SetBackColor(NewValue); }
    ZV_DESIGNED_COLOR(BackColor)
    QString Control1() const { return logic_.Control1(); }
    void SetControl1(const QString& sNewValue) { logic_.SetControl1(sNewValue); }
    QString Control2() const { return logic_.Control2(); }
    void SetControl2(const QString& sNewValue) { logic_.SetControl2(sNewValue); }
    bool Enabled() const { return logic_.Enabled(); }
    void SetEnabled(bool bNewValue) { logic_.SetEnabled(bNewValue); }
    long Offset() const { return logic_.Offset(); }
    void SetOffset(long lNewValue) { logic_.SetOffset(lNewValue); }
    std::optional<QCursor> MouseIcon() const { return logic_.MouseIcon(); }
    void SetMouseIcon(const std::optional<QCursor>& NewValue) { logic_.SetMouseIcon(NewValue); }
    int16_t MousePointer() const { return logic_.MousePointer(); }
    void SetMousePointer(long NewValue) { logic_.SetMousePointer(NewValue); }
    ZVOrientationConstants Orientation() const { return logic_.Orientation(); }
    bool Dragging() const { return logic_.Dragging(); }

    void Aboutbox();
    void Refresh() { logic_.Refresh(); }
    // The host tells the bar that its units changed (name "ScaleUnits").
    void AmbientChanged(const QString& name) { logic_.AmbientChanged(name); }

    // Designer (false) or run time (true, the default): in a designer the bar
    // lays nothing out.
    void SetUserMode(bool userMode) { userMode_ = userMode; }

    void InitProperties() { logic_.InitProperties(); }
    void ReadProperties(const zvcomctl::PropertyBag& bag) { logic_.ReadProperties(bag); }
    void WriteProperties(zvcomctl::PropertyBag& bag) const { logic_.WriteProperties(bag); }

signals:
    void MouseDown(short Button, short Shift, float x, float y);
    void MouseMove(short Button, short Shift, float x, float y);
    void MouseUp(short Button, short Shift, float x, float y);
    // The drag ended elsewhere than it began.
    void SplitterMoved();
    void PropertyChanged(const QString& PropertyName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // SplitterHost
    zvcomctl::Bounds Bar() const override;
    void SetBarLeft(long left) override;
    void SetBarTop(long top) override;
    void BringToFront() override { raise(); }
    std::optional<int> ScaleMode() const override;
    std::optional<double> ScaleWidth() const override;
    std::optional<double> ScaleHeight() const override;
    std::optional<zvcomctl::Bounds> Control(const QString& name) const override;
    bool SetControlLeft(const QString& name, double value) override;
    bool SetControlTop(const QString& name, double value) override;
    bool SetControlWidth(const QString& name, double value) override;
    bool SetControlHeight(const QString& name, double value) override;
    bool UserMode() const override { return userMode_; }
    void LookChanged() override;
    void RaiseMouseDown(short b, short s, float x, float y) override { emit MouseDown(b, s, x, y); }
    void RaiseMouseMove(short b, short s, float x, float y) override { emit MouseMove(b, s, x, y); }
    void RaiseMouseUp(short b, short s, float x, float y) override { emit MouseUp(b, s, x, y); }
    void RaiseSplitterMoved() override { emit SplitterMoved(); }
    void RaisePropertyChanged(const QString& name) override { emit PropertyChanged(name); }

    QWidget* FindControl(const QString& name) const;
    std::optional<double> ToUnits(int pixels, zvcomctl::Axis axis) const;
    std::optional<int> ToPixels(double units, zvcomctl::Axis axis) const;

    zvcomctl::SplitterLogic logic_{*this};
    bool userMode_ = true;
};
