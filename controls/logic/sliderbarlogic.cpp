/*
 * Implements the slider bar's properties, layout, mouse handling and painting on top of a
 * SliderBarHost. Setters store a value, then ask the host to repaint or to announce the change.
 * Redraw is the layout pass: it stacks the visible headers, opens the active slider's item area
 * under that slider's header, and has that slider place its items and set the scroll buttons. The
 * mouse handlers read this layout in order: scroll buttons, then headers, then the active slider's
 * items. They track one hot item, whose state 0, 1 or 2 picks its edge. PaintSliderBar draws from
 * the stored boxes and does not lay anything out again.
 */
#include "controls/logic/sliderbarlogic.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "controls/drawing.h"

namespace zvcomctl {

namespace {

// Box edges are exclusive and QRect's corners are inclusive, so one is taken off the right and
// bottom: Box{0,0,10,10} becomes a 10 by 10 QRect ending at (9,9).
QRect ToRect(const Box& b) {
    return QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom - 1));
}

}  // namespace

std::shared_ptr<SliderBarLogic> SliderBarLogic::Create(SliderBarHost& host) {
    return std::shared_ptr<SliderBarLogic>(new SliderBarLogic(host));
}

void SliderBarLogic::SetActiveSlider(const SliderPtr& slider) {
    // A null pointer is accepted and clears the role; a slider that is not in this bar's
    // collection, or any slider while the bar has no collection, leaves the current one in place.
    if (slider && !(sliders_ && sliders_->Holds(slider.get()))) return;
    active_ = slider;
}

void SliderBarLogic::SetBackColor(OleColor color) {
    backColor_ = color;
    host_.RaisePropertyChanged(QStringLiteral("BackColor"));
    host_.Update();
}

void SliderBarLogic::SetForeColor(OleColor color) {
    foreColor_ = color;
    // Only item captions use the fore colour, and they are drawn only at run time inside the
    // active slider, so no other case needs a repaint.
    if (host_.UserMode() && active_) host_.Update();
    host_.RaisePropertyChanged(QStringLiteral("ForeColor"));
}

void SliderBarLogic::SetBorderStyle(long style) {
    // Only 0 and 1 are accepted; the value is checked before anything is stored.
    if (style != 0 && style != 1)
        throw ControlError(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    borderStyle_ = int16_t(style);
    host_.LookChanged();
}

void SliderBarLogic::SetEnabled(bool on) {
    enabled_ = on;
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("Enabled"));
}

std::shared_ptr<Sliders> SliderBarLogic::Sliders() {
    if (!sliders_) {
        sliders_ = std::make_shared<zvcomctl::Sliders>();
        // The collection reaches back through a weak link only, so it does not keep the bar alive.
        sliders_->bar_ = weak_from_this();
    }
    return sliders_;
}

void SliderBarLogic::SetSliderHeight(long height) {
    // A negative height is ignored and nothing is laid out, but the change notification below is
    // still raised.
    if (height >= 0) {
        sliderHeight_ = height;
        Redraw();
    }
    host_.RaisePropertyChanged(QStringLiteral("SliderHeight"));
}

void SliderBarLogic::SetFont(const std::optional<QFont>& font) {
    if (!font) return;
    font_ = *font;
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("Font"));
    Redraw();
}

ZVImageList* SliderBarLogic::Icons() {
    // The list is looked up by its stored name on first use. QPointer turns null when the list is
    // destroyed, so a later call looks it up again.
    if (!icons_) icons_ = host_.FindImageList(iconsName_);
    return icons_;
}

ZVImageList* SliderBarLogic::SmallIcons() {
    if (!smallIcons_) smallIcons_ = host_.FindImageList(smallIconsName_);
    return smallIcons_;
}

void SliderBarLogic::SetIcons(QObject* list) {
    auto* imageList = qobject_cast<ZVImageList*>(list);
    // Another kind of object is refused whole, so the held list and the
    // stored name always describe the same list.
    if (list && !imageList) return;
    // A null list clears both the pointer and the name.
    icons_ = imageList;
    iconsName_ = imageList ? imageList->Name() : QString();
    // The current list and the icon size are taken again before the layout, because item rows
    // depend on the icon height.
    UpdateImageList();
    Redraw();
    host_.RaisePropertyChanged(QStringLiteral("Icons"));
}

void SliderBarLogic::SetSmallIcons(QObject* list) {
    auto* imageList = qobject_cast<ZVImageList*>(list);
    if (list && !imageList) return;
    smallIcons_ = imageList;
    smallIconsName_ = imageList ? imageList->Name() : QString();
    UpdateImageList();
    Redraw();
    host_.RaisePropertyChanged(QStringLiteral("SmallIcons"));
}

void SliderBarLogic::SetIconsName(const QString& name) {
    iconsName_ = name;
    // The list is only forgotten here; Icons() finds it by the new name when next asked.
    icons_ = nullptr;
    current_ = nullptr;  // found again at the next redraw
    Redraw();
}

void SliderBarLogic::SetSmallIconsName(const QString& name) {
    smallIconsName_ = name;
    smallIcons_ = nullptr;
    current_ = nullptr;
    Redraw();
}

void SliderBarLogic::SetMousePointer(long value) {
    mousePointer_ = CheckMousePointer(value);
    host_.LookChanged();
    host_.RaisePropertyChanged(QStringLiteral("MousePointer"));
}

void SliderBarLogic::SetStyle(long style) {
    style_ = ToInt16(style);
    UpdateImageList();
    Redraw();
    host_.RaisePropertyChanged(QStringLiteral("Style"));
}

int SliderBarLogic::VisibleSliders() const {
    if (!sliders_) return 0;
    return int(std::count_if(sliders_->All().begin(), sliders_->All().end(),
                             [](const SliderPtr& s) { return s->Visible(); }));
}

void SliderBarLogic::UpdateImageList() {
    // Style 1 draws large icons from Icons(); any other style value uses SmallIcons().
    current_ = style_ == 1 ? Icons() : SmallIcons();
    if (!current_) {
        iconHeight_ = iconWidth_ = 0;
        return;
    }
    iconHeight_ = current_->ImageHeight();
    iconWidth_ = current_->ImageWidth();
}

void SliderBarLogic::Redraw() {
    // In a designer only the placeholder strip is painted, so no layout is done.
    if (!host_.UserMode()) {
        host_.Update();
        return;
    }
    if (!current_) UpdateImageList();
    // More headers than fit leave no room for items, never a negative room.
    const int h = std::max(0, surfaceHeight_ - VisibleSliders() * int(sliderHeight_));
    const int w = surfaceWidth_;
    upVisible_ = downVisible_ = false;
    if (sliders_) {
        int bottom = 0;
        for (const auto& s : sliders_->All()) {
            if (!s->Visible()) continue;
            const int top = bottom;
            bottom = top + int(sliderHeight_);
            // Every visible slider gets the same area height, but only the active one below
            // advances bottom by it. Headers after the active slider are therefore pushed below
            // its item area.
            s->SetBounds(0, top, w, bottom, h);
            if (s == active_) {
                // The up button is a 16 px square inset 2 px into the top right corner of the item
                // area; the down button sits in the bottom right corner. Their visibility is set
                // by LayoutItems.
                up_ = Box{w - 18, bottom + 2, w - 2, bottom + 18};
                bottom += h;
                down_ = Box{w - 18, bottom - 18, w - 2, bottom - 2};
                s->LayoutItems();
            }
        }
    }
    host_.Update();
}

void SliderBarLogic::Resize(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    Redraw();
}

void SliderBarLogic::AmbientChanged(const QString& name) {
    if (name == QLatin1String("DisplayName")) Redraw();
}

// missing_ is cleared first, so an item checked without a list or without an image counts as
// drawable.
void SliderBarLogic::CheckIcon(SliderItem& item, bool quiet) {
    item.missing_ = false;
    if (!current_ || !item.icon_.isValid()) return;  // nothing to draw, nothing to report
    try {
        current_->IndexOf(item.icon_);
    } catch (const ControlError& e) {
        // Only the two lookup errors mean the image is absent; any other ControlError leaves the
        // item drawable and unreported.
        if (e.Number() != kErrImageIndexOutOfBounds && e.Number() != kErrImageKeyNotFound) return;
        item.missing_ = true;
        // A missing image is reported once per image value; SetIcon clears hasReported_, so a new
        // value can be reported again.
        if (quiet || (item.hasReported_ && item.reported_ == item.icon_)) return;
        item.hasReported_ = true;
        item.reported_ = item.icon_;
        host_.ReportError(kErrNoImage, QStringLiteral("No Image '") + item.icon_.toString() +
                                           QStringLiteral("' in ") + current_->Name());
    }
}

void SliderBarLogic::DrawIcon(const SliderItemPtr& item, int16_t state) {
    // Any state other than 1 (hover) or 2 (pressed) is stored as 0, and only the icon cell is
    // repainted.
    item->state_ = state == 1 || state == 2 ? state : 0;
    host_.UpdateRect(ToRect(item->IconBox()));
}

void SliderBarLogic::ForgetHot(const SliderItem* item) {
    // Only the item that is currently hot is cleared; a call for any other item does nothing.
    if (hot_.get() != item) return;
    hot_->state_ = 0;
    hot_.reset();
}

void SliderBarLogic::PassActiveRole(const Slider* leaving, bool keepWhenAlone) {
    if (hot_) ForgetHot(hot_.get());
    SliderPtr firstVisible, firstOther;
    if (sliders_)
        for (const auto& s : sliders_->All()) {
            if (s.get() == leaving) continue;
            if (!firstOther) firstOther = s;
            if (s->Visible()) {
                firstVisible = s;
                break;
            }
        }
    // A visible slider first, so a bar that shows sliders always shows one
    // open; a hidden slider takes a hidden role only when no visible one is
    // left.
    SliderPtr next = firstVisible ? firstVisible : (keepWhenAlone ? firstOther : nullptr);
    // With keepWhenAlone and no other slider, next is null and the leaving slider keeps the role.
    // Without keepWhenAlone the role can end up with no slider.
    if (next || !keepWhenAlone) active_ = next;
}

void SliderBarLogic::MouseDown(short, short, float x, float y) {
    if (!host_.UserMode()) return;
    // The scroll buttons are tested before the headers because they lie inside the active item
    // area.
    for (bool up : {true, false}) {
        if (!ScrollButtonVisible(up) || !ScrollButton(up).Contains(x, y)) continue;
        if (!active_) return;
        active_->SetTopItem(active_->TopItem() + (up ? -1 : 1));
        Redraw();
        return;
    }
    if (!sliders_) return;
    // Copies: a handler may change the collections while they are walked.
    const auto sliders = sliders_->All();
    for (const auto& s : sliders) {
        // Both header edges count as hits, so the row on the bottom edge belongs to this header.
        if (!s->Visible() || y < s->HeaderBox().Top || y > s->HeaderBox().Bottom) continue;
        if (hot_) {
            DrawIcon(hot_, 0);
            hot_.reset();
        }
        // A click on the header of the slider that is already active does no layout, but still
        // raises both events.
        if (s != active_) {
            active_ = s;
            Redraw();
        }
        host_.RaiseSliderClick(s);
        // The default item's click is raised with no change of the hot or active item.
        if (auto def = s->DefaultItem()) host_.RaiseSliderItemClick(def);
        return;
    }
    if (!active_ || !active_->items_) return;
    // The slider is kept in a local, so a handler that changes the active slider does not change
    // which slider is used below.
    const SliderPtr slider = active_;
    const auto items = slider->items_->All();
    for (const auto& item : items) {
        if (!item->Visible() || item->Clipped() || !item->ItemBox().Contains(x, y)) continue;
        if (hot_) DrawIcon(hot_, 0);
        hot_ = item;
        // State 2 draws the sunken edge. MouseUp passes on to MouseMove, which puts the item under
        // the pointer back to state 1.
        DrawIcon(item, 2);
        slider->SetActiveSliderItem(item);
        host_.RaiseSliderItemClick(item);
        return;
    }
}

void SliderBarLogic::MouseMove(short, short, float x, float y) {
    if (!host_.UserMode() || !active_) return;
    if (active_->items_) {
        const auto items = active_->items_->All();
        for (const auto& item : items) {
            if (!item->Visible() || item->Clipped() || !item->ItemBox().Contains(x, y)) continue;
            // An item that is already in hover state is not drawn again while the pointer moves
            // inside it.
            if (item->State() == 1) return;
            if (hot_) DrawIcon(hot_, 0);
            hot_ = item;
            DrawIcon(item, 1);
            return;
        }
    }
    // The pointer is over no drawable item, so the hot item returns to the normal state and stops
    // being hot.
    if (hot_) {
        DrawIcon(hot_, 0);
        hot_.reset();
    }
}

void SliderBarLogic::InitProperties(const AmbientProperties& ambient) {
    // These defaults are the same ones that ReadProperties falls back to and that WriteProperties
    // compares against.
    SkipFailure([&] { SetFont(ambient.Font); });
    SkipFailure([&] { SetSliderHeight(18); });
    SkipFailure([&] { SetBorderStyle(1); });
    SkipFailure([&] { SetMousePointer(0); });
    SkipFailure([&] { SetBackColor(kSysButtonShadow); });
    SkipFailure([&] { SetForeColor(kSys3DHighlight); });
    SkipFailure([&] { SetEnabled(true); });
    // The names are cleared before SetStyle, so its image list lookup uses the empty names.
    iconsName_.clear();
    smallIconsName_.clear();
    SkipFailure([&] { SetStyle(1); });
}

void SliderBarLogic::ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient) {
    SkipFailure([&] { SetFont(bag.ReadFont(QStringLiteral("Font"), ambient.Font)); });
    SkipFailure([&] { SetBackColor(bag.ReadColor(QStringLiteral("BackColor"), kSysButtonShadow)); });
    SkipFailure([&] { SetForeColor(bag.ReadColor(QStringLiteral("ForeColor"), kSys3DHighlight)); });
    SkipFailure([&] { SetBorderStyle(bag.ReadLong(QStringLiteral("BorderStyle"), 1)); });
    SkipFailure([&] { SetSliderHeight(bag.ReadLong(QStringLiteral("SliderHeight"), 18)); });
    SkipFailure([&] { SetEnabled(bag.ReadBool(QStringLiteral("Enabled"), true)); });
    SkipFailure([&] { SetMousePointer(bag.ReadLong(QStringLiteral("MousePointer"), 0)); });
    // Only the names: the lists are found when first needed.
    iconsName_ = bag.ReadString(QStringLiteral("Icons"), QString());
    smallIconsName_ = bag.ReadString(QStringLiteral("SmallIcons"), QString());
    // The pointers are dropped so that SetStyle, read last, looks up the lists by the names just
    // read.
    icons_ = smallIcons_ = current_ = nullptr;
    SkipFailure([&] { SetStyle(bag.ReadLong(QStringLiteral("Style"), 1)); });
}

void SliderBarLogic::WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const {
    bag.WriteFont(QStringLiteral("Font"), font_, ambient.Font);
    bag.WriteColor(QStringLiteral("BackColor"), backColor_, kSysButtonShadow);
    bag.WriteColor(QStringLiteral("ForeColor"), foreColor_, kSys3DHighlight);
    bag.WriteLong(QStringLiteral("BorderStyle"), borderStyle_, 1);
    bag.WriteBool(QStringLiteral("Enabled"), enabled_, true);
    bag.WriteLong(QStringLiteral("MousePointer"), mousePointer_, 0);
    bag.WriteString(QStringLiteral("Icons"), iconsName_, QString());
    bag.WriteString(QStringLiteral("SmallIcons"), smallIconsName_, QString());
    bag.WriteLong(QStringLiteral("SliderHeight"), sliderHeight_, 18);
    // Each value is paired with the same default that ReadProperties uses for it.
    bag.WriteLong(QStringLiteral("Style"), style_, 1);
}

// ---- Painting ------------------------------------------------------------------

namespace {

void PaintItem(QPainter& p, const SliderBarLogic& bar, const SliderItem& item, const QPalette& pal) {
    const QColor back = ToQColor(bar.BackColor(), pal);
    const QRect cell = ToRect(item.IconBox());
    p.fillRect(cell, back);
    // An item whose image was found missing during layout is not drawn again, which leaves its
    // cell filled with the back colour.
    if (ZVImageList* list = bar.CurrentImageList(); list && item.Icon().isValid() && !item.IconMissing()) {
        try {
            list->Draw(p, item.Icon(), item.IconAt().x(), item.IconAt().y(), 1);
        } catch (const ControlError&) {
            // Gone from the list since the layout: the cell stays empty.
        }
    }
    // State 1 (hover) is shown with a raised edge and state 2 (pressed) with a sunken one; state 0
    // has no edge.
    if (item.State() == 1)
        DrawEdge(p, cell, BDR_RAISEDOUTER, pal);
    else if (item.State() == 2)
        DrawEdge(p, cell, BDR_SUNKENINNER, pal);

    const QRect caption = ToRect(item.CaptionBox());
    // A caption box that is empty or inverted, such as for a narrow item, is skipped.
    if (caption.width() <= 0 || caption.height() <= 0) return;
    p.fillRect(caption, back);
    p.setPen(ToQColor(bar.ForeColor(), pal));
    const QString text = FitCaption(item.Caption(), p.fontMetrics(), caption.width());
    // Large icons: centred on one line under the icon; small: from the top
    // left beside it.
    const int flags = bar.Style() == 1 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignTop);
    p.drawText(caption, flags | Qt::TextSingleLine, text);
    // Recorded so that later headers are drawn in black; see ItemCaptionDrawn.
    bar.NoteItemCaptionDrawn();
}

}  // namespace

void PaintSliderBar(QPainter& p, const SliderBarLogic& bar, const QPalette& pal) {
    const QSize size = bar.SurfaceSize();
    const QColor back = ToQColor(bar.BackColor(), pal);
    const QColor face = ToQColor(kSysButtonFace, pal);
    p.setFont(bar.Font());
    // In a designer the strip is one header high and shows the instance's name; the rest of the
    // surface gets the back colour.
    if (!bar.UserMode()) {
        const QRect strip(0, 0, size.width(), int(bar.SliderHeight()));
        p.fillRect(strip, face);
        DrawEdge(p, strip, EDGE_RAISED, pal);
        p.setPen(ToQColor(kSysButtonText, pal));
        p.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, bar.DisplayName());
        p.fillRect(QRect(0, strip.bottom() + 1, size.width(), size.height() - strip.height()), back);
        return;
    }
    p.fillRect(QRect(QPoint(0, 0), size), back);
    const auto sliders = bar.SlidersIfAny();
    if (!sliders) return;
    for (const auto& s : sliders->All()) {
        if (!s->Visible()) continue;
        const QRect header = ToRect(s->HeaderBox());
        if (header.height() > 0) {
            p.fillRect(header, face);
            DrawEdge(p, header, BDR_RAISEDINNER, pal);
            // The surface keeps the black an item caption left behind.
            p.setPen(bar.ItemCaptionDrawn() ? QColor(Qt::black) : ToQColor(kSysButtonText, pal));
            p.drawText(header, Qt::AlignCenter | Qt::TextSingleLine, s->Caption());
        }
        if (s != bar.ActiveSlider()) continue;
        // The item area starts at the active header's bottom edge, and its height is the area
        // height that Redraw gave this slider.
        const QRect area(0, s->HeaderBox().Bottom, size.width(), s->ItemAreaHeight());
        p.save();
        // The clip keeps items and arrows from painting over the headers below the area.
        p.setClipRect(area);
        p.fillRect(area, back);
        if (auto items = s->ItemsIfAny())
            for (const auto& item : items->All())
                if (item->Visible() && !item->Clipped()) PaintItem(p, bar, *item, pal);
        for (bool up : {true, false})
            if (bar.ScrollButtonVisible(up)) DrawScrollArrow(p, ToRect(bar.ScrollButton(up)), up, pal);
        p.restore();
    }
}

}  // namespace zvcomctl
