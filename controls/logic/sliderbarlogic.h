#pragma once
// The slider bar's behaviour apart from any widget: properties and their
// persistence, the image lists found by name, the layout of headers, item
// area, items and scroll buttons, and the mouse handling with its events.
// The widget (or a test) supplies the surroundings through SliderBarHost and
// paints what the logic has laid out with PaintSliderBar.
#include <QFont>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "controls/logic/slidermodel.h"
#include "controls/propertybag.h"
#include "controls/widgets/zvimagelist.h"
#include "controls/zvcomctl.h"

enum ZVBorderStyleConstants : int32_t { zvNone = 0, zvFixedSingle = 1 };
enum ZVSliderBarStyleConstants : int32_t { zvSmallIcons = 0, zvLargeIcons = 1 };

namespace zvcomctl {

// An item's image that the bar's current image list does not hold.
inline constexpr long kErrNoImage = 42918;

class ZVCOMCTL_EXPORT SliderBarHost {
public:
    virtual ~SliderBarHost() = default;
    virtual bool UserMode() const = 0;
    virtual QString DisplayName() const = 0;
    virtual ZVImageList* FindImageList(const QString& name) const = 0;
    // Repaint the whole surface, or one rectangle of it.
    virtual void Update() = 0;
    virtual void UpdateRect(const QRect& rect) = 0;
    // The font, pointer, enabled state or border changed.
    virtual void LookChanged() = 0;
    // A failure while laying out that no caller is there to receive.
    virtual void ReportError(long number, const QString& description) = 0;
    virtual void RaiseSliderClick(const SliderPtr& slider) = 0;
    virtual void RaiseSliderItemClick(const SliderItemPtr& item) = 0;
    virtual void RaisePropertyChanged(const QString& name) = 0;
};

class ZVCOMCTL_EXPORT SliderBarLogic : public std::enable_shared_from_this<SliderBarLogic> {
public:
    static std::shared_ptr<SliderBarLogic> Create(SliderBarHost& host);

    // Properties.
    SliderPtr ActiveSlider() const { return active_; }
    // Only a slider of this bar, or none; anything else is ignored. Shown at
    // the next Redraw.
    void SetActiveSlider(const SliderPtr& slider);
    OleColor BackColor() const { return backColor_; }
    void SetBackColor(OleColor color);
    OleColor ForeColor() const { return foreColor_; }
    void SetForeColor(OleColor color);
    int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(long style);  // ControlError 380 for other than 0 and 1
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    std::shared_ptr<zvcomctl::Sliders> Sliders();
    bool HasSliders() const { return bool(sliders_); }
    std::shared_ptr<zvcomctl::Sliders> SlidersIfAny() const { return sliders_; }
    long SliderHeight() const { return sliderHeight_; }
    void SetSliderHeight(long height);
    QFont Font() const { return font_; }
    void SetFont(const std::optional<QFont>& font);  // none is ignored
    // The lists of large and small icons. An object that is not an image list
    // is ignored; none takes the list away. The names are what is persisted.
    ZVImageList* Icons();
    void SetIcons(QObject* list);
    ZVImageList* SmallIcons();
    void SetSmallIcons(QObject* list);
    QString IconsName() const { return iconsName_; }
    QString SmallIconsName() const { return smallIconsName_; }
    void SetIconsName(const QString& name);
    void SetSmallIconsName(const QString& name);
    int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(long value);
    int16_t Style() const { return style_; }
    void SetStyle(long style);
    void Refresh() { Redraw(); }

    // What layout and drawing read.
    int VisibleSliders() const;
    int IconHeight() const { return iconHeight_; }
    int IconWidth() const { return iconWidth_; }
    int ItemHeight() const { return iconHeight_ + (style_ == 1 ? 38 : 18); }
    ZVImageList* CurrentImageList() const { return current_; }
    Box ScrollButton(bool up) const { return up ? up_ : down_; }
    bool ScrollButtonVisible(bool up) const { return up ? upVisible_ : downVisible_; }
    SliderItemPtr HotItem() const { return hot_; }
    QSize SurfaceSize() const { return QSize(surfaceWidth_, surfaceHeight_); }
    bool UserMode() const { return host_.UserMode(); }
    QString DisplayName() const { return host_.DisplayName(); }

    // Full layout and repaint.
    void Redraw();
    void Resize(int width, int height);
    void AmbientChanged(const QString& name);

    // Surface mouse input, in pixels of the surface.
    void MouseDown(short button, short shift, float x, float y);
    void MouseMove(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y) { MouseMove(button, shift, x, y); }

    bool ItemCaptionDrawn() const { return itemCaptionDrawn_; }
    void NoteItemCaptionDrawn() const { itemCaptionDrawn_ = true; }

    void InitProperties(const AmbientProperties& ambient);
    void ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient);
    void WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const;

private:
    friend class Slider;
    friend class Sliders;
    friend class SliderItem;
    friend class SliderItems;
    explicit SliderBarLogic(SliderBarHost& host) : host_(host) {}
    void UpdateImageList();
    void DrawIcon(const SliderItemPtr& item, int16_t state);
    // The active slider left (removed or hidden): the first visible slider
    // other than it takes the role; a hidden one leaving with no visible
    // slider left gives it to the first other slider, if any. The hot item is
    // dropped.
    void PassActiveRole(const Slider* leaving, bool keepWhenAlone);
    void ForgetHot(const SliderItem* item);
    // Checks an item's image against the current list; reports a missing one
    // once unless quiet.
    void CheckIcon(SliderItem& item, bool quiet);
    void ItemsChanged(Slider& slider);

    SliderBarHost& host_;
    OleColor backColor_ = kSysButtonShadow;
    OleColor foreColor_ = kSys3DHighlight;
    bool enabled_ = true;
    int16_t mousePointer_ = 0;
    int16_t borderStyle_ = 1;
    SliderPtr active_;
    std::shared_ptr<zvcomctl::Sliders> sliders_;
    long sliderHeight_ = 18;
    QFont font_;
    int16_t style_ = 1;
    QPointer<ZVImageList> icons_;
    QString iconsName_;
    QPointer<ZVImageList> smallIcons_;
    QString smallIconsName_;
    QPointer<ZVImageList> current_;
    int iconHeight_ = 0;
    int iconWidth_ = 0;
    Box up_, down_;
    bool upVisible_ = false, downVisible_ = false;
    int surfaceHeight_ = 0;
    int surfaceWidth_ = 0;
    SliderItemPtr hot_;
    // The drawing surface's text colour is black once an item caption has
    // been drawn, and stays so for the headers drawn after it.
    mutable bool itemCaptionDrawn_ = false;
};

// Paints the whole surface from the bar's last layout: in a designer the
// placeholder strip with the instance's name; at run time the headers, the
// active slider's item area with its items and the visible scroll buttons.
// An image the list lacks leaves its cell empty.
ZVCOMCTL_EXPORT void PaintSliderBar(QPainter& painter, const SliderBarLogic& bar, const QPalette& palette);

}  // namespace zvcomctl
