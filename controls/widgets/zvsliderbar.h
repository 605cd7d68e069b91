#pragma once
// ZVSliderBar: a navigation bar of stacked groups. Each visible slider shows
// as a header strip; the active slider's items (icons with captions) fill
// the area under its header, and the headers of the sliders after it sit
// below that area. Two small buttons scroll the items by one. The host
// builds the sliders and items at run time through Sliders(); icons come
// from image lists on the same form, found by name.
#include <QWidget>
#include <memory>

#include "controls/logic/sliderbarlogic.h"
#include "controls/widgets/imagelistspage.h"

class ZVCOMCTL_EXPORT ZVSliderBar : public QWidget,
                                    private zvcomctl::SliderBarHost,
                                    public zvcomctl::ImageListsTarget {
    Q_OBJECT
    // The image lists by name, as a form file keeps them.
    Q_PROPERTY(QString Icons READ IconsName WRITE SetIconsName)
    Q_PROPERTY(QString SmallIcons READ SmallIconsName WRITE SetSmallIconsName)
    Q_PROPERTY(int Style READ StyleValue WRITE SetStyleValue)
    Q_PROPERTY(int SliderHeight READ SliderHeightValue WRITE SetSliderHeightValue)
    Q_PROPERTY(QColor BackColor READ BackColorDesigned WRITE SetBackColorDesigned)
    Q_PROPERTY(QColor ForeColor READ ForeColorDesigned WRITE SetForeColorDesigned)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)

public:
    explicit ZVSliderBar(QWidget* parent = nullptr);
    ~ZVSliderBar() override;

    zvcomctl::SliderPtr ActiveSlider() const { return logic_->ActiveSlider(); }
    void SetActiveSlider(const zvcomctl::SliderPtr& s) { logic_->SetActiveSlider(s); }
    zvcomctl::OleColor BackColor() const { return logic_->BackColor(); }
    void SetBackColor(zvcomctl::OleColor c) { logic_->SetBackColor(c); }
    zvcomctl::OleColor ForeColor() const { return logic_->ForeColor(); }
    void SetForeColor(zvcomctl::OleColor c) { logic_->SetForeColor(c); }
    ZV_DESIGNED_COLOR(BackColor)
    ZV_DESIGNED_COLOR(ForeColor)
    int16_t BorderStyle() const { return logic_->BorderStyle(); }
    void SetBorderStyle(long s) { logic_->SetBorderStyle(s); }
    bool Enabled() const { return logic_->Enabled(); }
    void SetEnabled(bool on) { logic_->SetEnabled(on); }
    std::shared_ptr<zvcomctl::Sliders> Sliders() { return logic_->Sliders(); }
    long SliderHeight() const { return logic_->SliderHeight(); }
    void SetSliderHeight(long h) { logic_->SetSliderHeight(h); }
    QFont Font() const { return logic_->Font(); }
    void SetFont(const std::optional<QFont>& f) { logic_->SetFont(f); }
    int16_t MousePointer() const { return logic_->MousePointer(); }
    void SetMousePointer(long v) { logic_->SetMousePointer(v); }
    int16_t Style() const { return logic_->Style(); }
    void SetStyle(long s) { logic_->SetStyle(s); }
    QString IconsName() const { return logic_->IconsName(); }
    void SetIconsName(const QString& n) { logic_->SetIconsName(n); }
    QString SmallIconsName() const { return logic_->SmallIconsName(); }
    void SetSmallIconsName(const QString& n) { logic_->SetSmallIconsName(n); }
    int ItemHeight() const { return logic_->ItemHeight(); }

    // ImageListsTarget: the lists and the controls of the form.
    QList<QWidget*> ParentControls() const override { return zvcomctl::ParentControls(this); }
    ZVImageList* Icons() override { return logic_->Icons(); }
    void SetIcons(QObject* list) override { logic_->SetIcons(list); }
    ZVImageList* SmallIcons() override { return logic_->SmallIcons(); }
    void SetSmallIcons(QObject* list) override { logic_->SetSmallIcons(list); }

    void Refresh() { logic_->Refresh(); }
    void Aboutbox();
    // The name the container gives the instance changed.
    void AmbientChanged(const QString& name) { logic_->AmbientChanged(name); }

    // Designer (false): a placeholder strip and no mouse; run time (true, the
    // default).
    void SetUserMode(bool userMode);

    void InitProperties() { logic_->InitProperties(zvcomctl::AmbientOf(this)); }
    void ReadProperties(const zvcomctl::PropertyBag& bag) {
        logic_->ReadProperties(bag, zvcomctl::AmbientOf(this));
    }
    void WriteProperties(zvcomctl::PropertyBag& bag) const {
        logic_->WriteProperties(bag, zvcomctl::AmbientOf(this));
    }

    const zvcomctl::SliderBarLogic& Logic() const { return *logic_; }

signals:
    void SliderClick(zvcomctl::SliderPtr Slider);
    void SliderItemClick(zvcomctl::SliderItemPtr SliderItem);
    // A failure while laying out that no call returns, once for each cause:
    // an item's image that the list does not hold (42918).
    void Error(long Number, const QString& Description);
    void PropertyChanged(const QString& PropertyName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int StyleValue() const { return Style(); }
    void SetStyleValue(int s) {
        zvcomctl::SkipFailure([&] { SetStyle(s); });
    }
    int SliderHeightValue() const { return int(SliderHeight()); }
    void SetSliderHeightValue(int h) { SetSliderHeight(h); }
    void PlaceSurface();

    // SliderBarHost
    bool UserMode() const override { return userMode_; }
    QString DisplayName() const override { return objectName(); }
    ZVImageList* FindImageList(const QString& name) const override {
        return zvcomctl::FindImageList(this, name);
    }
    void Update() override;
    void UpdateRect(const QRect& rect) override;
    void LookChanged() override;
    void ReportError(long number, const QString& description) override { emit Error(number, description); }
    void RaiseSliderClick(const zvcomctl::SliderPtr& s) override { emit SliderClick(s); }
    void RaiseSliderItemClick(const zvcomctl::SliderItemPtr& i) override { emit SliderItemClick(i); }
    void RaisePropertyChanged(const QString& name) override { emit PropertyChanged(name); }

    QWidget* picBorder_ = nullptr;
    std::shared_ptr<zvcomctl::SliderBarLogic> logic_;
    bool userMode_ = true;
};
