/*
 * Implements the collections and objects behind the bar: a keyed list addressed by 1-based
 * position or by case-insensitive key, sliders that hold item collections, and items with their
 * boxes. Each object reaches the bar through weak links, from item to slider to bar. A removed or
 * never-attached object therefore finds no bar, and its setters only store values. A change on the
 * active slider lays its items out again and repaints through the bar's host; a slider change goes
 * through the bar's full Redraw.
 */
#include "controls/logic/slidermodel.h"

#include "controls/logic/sliderbarlogic.h"

namespace zvcomctl {

namespace detail {

template <typename T>
long KeyedList<T>::IndexOf(const QVariant& v) const {
    // A string is matched as a key; any other value is read as a 1-based position. A result of 0
    // means not found.
    const int type = v.metaType().id();
    if (type == QMetaType::QString) {
        const QString key = v.toString();
        // An empty key never matches, even though items added without a key store empty keys.
        if (key.isEmpty()) return 0;
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i].compare(key, Qt::CaseInsensitive) == 0) return long(i) + 1;
        return 0;
    }
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    return ok && i >= 1 && i <= qlonglong(items_.size()) ? long(i) : 0;
}

template <typename T>
bool KeyedList<T>::Add(const std::shared_ptr<T>& object, const QString& key) {
    // Items with an empty key are always added, so many items can share it; a non-empty key
    // already present is refused.
    if (!key.isEmpty() && IndexOf(key)) return false;
    items_.push_back(object);
    keys_.push_back(key);
    return true;
}

template <typename T>
std::shared_ptr<T> KeyedList<T>::Item(const QVariant& indexOrKey) const {
    const long i = IndexOf(indexOrKey);
    return i ? items_[size_t(i - 1)] : nullptr;
}

template <typename T>
std::shared_ptr<T> KeyedList<T>::Remove(const QVariant& indexOrKey) {
    const long i = IndexOf(indexOrKey);
    if (!i) return nullptr;
    auto object = items_[size_t(i - 1)];
    items_.erase(items_.begin() + (i - 1));
    keys_.erase(keys_.begin() + (i - 1));
    return object;
}

template <typename T>
bool KeyedList<T>::Holds(const T* object) const {
    for (const auto& o : items_)
        if (o.get() == object) return true;
    return false;
}

// The members are defined in this file, so the two element types used elsewhere are instantiated
// here.
template class KeyedList<Slider>;
template class KeyedList<SliderItem>;

}  // namespace detail

// ---- SliderItem --------------------------------------------------------------

std::shared_ptr<SliderBarLogic> SliderItem::Bar() const {
    auto s = slider_.lock();
    return s ? s->Bar() : nullptr;
}

bool SliderItem::OnActiveSlider() const {
    auto s = slider_.lock();
    return s && s->IsActive();
}

Box SliderItem::CaptionBox() const {
    auto bar = Bar();
    // For large icons the caption spans the item under the icon cell; for small icons it starts at
    // the cell's right edge.
    if (bar && bar->Style() == 1) return Box{item_.Left, icon_cell_.Bottom + 2, item_.Right, item_.Bottom};
    return Box{icon_cell_.Right, item_.Top, item_.Right, item_.Bottom};
}

void SliderItem::SetCaption(const QString& caption) {
    caption_ = caption;
    if (OnActiveSlider())
        if (auto bar = Bar()) bar->host_.Update();
}

void SliderItem::SetIcon(const QVariant& icon) {
    icon_ = icon;
    hasReported_ = false;
    if (!OnActiveSlider()) return;
    auto bar = Bar();
    state_ = 0;  // drawn anew in the normal state
    // Checked quietly here; a missing image is thrown to the caller below instead of being
    // reported through the host.
    bar->CheckIcon(*this, true);
    bar->host_.UpdateRect(
        QRect(QPoint(icon_cell_.Left, icon_cell_.Top), QPoint(icon_cell_.Right - 1, icon_cell_.Bottom - 1)));
    if (missing_ && visible_ && !clipped_) {
        // Marked as reported so that the next layout does not report the same image again.
        hasReported_ = true;
        reported_ = icon_;
        throw ControlError(kErrNoImage, QStringLiteral("No Image '") + icon_.toString() +
                                            QStringLiteral("' in ") + bar->CurrentImageList()->Name());
    }
}

void SliderItem::SetVisible(bool visible) {
    const bool changed = visible != visible_;
    visible_ = visible;
    auto s = slider_.lock();
    if (!changed || !s) return;
    auto bar = s->Bar();
    // Hiding an item drops it as the hot item, so it is not left in hover or pressed state.
    if (!visible && bar) bar->ForgetHot(this);
    if (!s->IsActive()) return;
    s->LayoutItems();
    bar->host_.Update();
}

void SliderItem::SetLocation(int left, int top, int right, int bottom) {
    auto bar = Bar();
    if (!bar) return;
    const int iw = bar->IconWidth(), ih = bar->IconHeight();
    // The item box is inset 3 px at the left and top. Example: row 0..200 by 100..170 gives
    // {3,103,194,164}.
    item_ = Box{left + 3, top + 3, right - 6, bottom - 6};
    icon_cell_.Top = top + 2;
    icon_cell_.Bottom = icon_cell_.Top + ih + 6;
    // Large icons are centred: with right 200 and a 32 px icon the cell spans 81..119, around x
    // 100.
    icon_cell_.Left = bar->Style() == 1 ? ((right - iw) / 2) - 3 : item_.Left + 2;
    icon_cell_.Right = icon_cell_.Left + iw + 6;
    // The image list draws in pixels, so no conversion of the image origin.
    if (bar->CurrentImageList()) iconAt_ = QPoint(icon_cell_.Left + 3, top + 5);
}

// ---- SliderItems -------------------------------------------------------------

SliderItemPtr SliderItems::Add(long, const QString& Key, const QString& Caption, const QVariant& Icon) {
    auto item = std::make_shared<SliderItem>();
    item->key_ = Key;
    item->caption_ = Caption;
    item->icon_ = Icon;
    // If the key is a duplicate, the item is returned but never attached, so it stays outside the
    // collection and draws nothing.
    if (list_.Add(item, Key)) {
        item->slider_ = slider_;
        Changed();
    }
    return item;
}

void SliderItems::Remove(const QVariant& IndexKey) {
    auto item = list_.Remove(IndexKey);
    if (!item) return;
    auto s = slider_.lock();
    if (auto bar = s ? s->Bar() : nullptr) bar->ForgetHot(item.get());
    item->slider_.reset();  // detached: its setters draw nothing any more
    Changed();
}

void SliderItems::Changed() {
    auto s = slider_.lock();
    if (s && s->IsActive()) {
        s->LayoutItems();
        s->Bar()->host_.Update();
    }
}

// ---- Slider ------------------------------------------------------------------

bool Slider::IsActive() const {
    auto bar = Bar();
    return bar && bar->ActiveSlider().get() == this;
}

void Slider::SetCaption(const QString& caption) {
    caption_ = caption;
    if (visible_)
        if (auto bar = Bar()) bar->host_.Update();
}

SliderItemPtr Slider::DefaultItem() const {
    if (defaultItem_) return defaultItem_;
    const QVariant& v = defaultValue_;
    if (!v.isValid() || v.isNull()) return nullptr;
    // An empty key or position 0 means no default; a string that is not a number also reads as 0
    // here.
    if (v.metaType().id() == QMetaType::QString ? v.toString().isEmpty() : v.toLongLong() == 0)
        return nullptr;
    return items_ ? items_->Item(v) : nullptr;
}

void Slider::SetDefaultItem(const QVariant& positionOrKey) {
    // Each overload clears the other's stored value, so the last call decides.
    defaultItem_.reset();
    defaultValue_ = positionOrKey;
}

void Slider::SetDefaultItem(const SliderItemPtr& item) {
    defaultValue_ = QVariant();
    defaultItem_ = item;
}

std::shared_ptr<SliderItems> Slider::SliderItems() {
    if (!items_) {
        items_ = std::make_shared<zvcomctl::SliderItems>();
        items_->slider_ = weak_from_this();
    }
    return items_;
}

void Slider::SetVisible(bool visible) {
    const bool was = visible_;
    visible_ = visible;
    auto bar = Bar();
    if (!bar) return;
    // Only a visible active slider that is being hidden gives up the role. With no other slider it
    // stays active while hidden.
    if (was && !visible && IsActive()) bar->PassActiveRole(this, true);
    bar->Redraw();
}

void Slider::SetBounds(int left, int top, int right, int bottom, int areaHeight) {
    header_ = Box{left, top, right, bottom};
    areaHeight_ = areaHeight;
}

void Slider::LayoutItems() {
    auto bar = Bar();
    if (!bar) return;
    const int h = bar->ItemHeight();
    // Example: a 246 px area with large 32 px icons (70 px rows) gives 3 rows; topItem_ 1 then
    // shows visible items 1 to 3.
    const int rows = areaHeight_ / h;
    long last = topItem_ + rows - 1;
    const long count = items_ ? items_->Count() : 0;
    // If the count falls short of the last row, scrolling resets to the top. Count includes hidden
    // items, while v below counts only visible ones.
    if (count < last) {
        topItem_ = 1;
        last = rows;
    }
    int y = header_.Bottom;
    long v = 0;
    if (items_) {
        for (const auto& item : items_->All()) {
            if (!item->visible_) continue;  // takes no row, keeps its flag
            ++v;
            if (v < topItem_ || v > last) {
                item->clipped_ = true;
                continue;
            }
            item->clipped_ = false;
            item->SetLocation(header_.Left, y, header_.Right, y + h);
            bar->CheckIcon(*item, false);
            y += h;
        }
    }
    // When last is 0, both buttons are hidden (a zero-row area at the top).
    bar->upVisible_ = topItem_ > 1 && last != 0;
    bar->downVisible_ = last < v && last != 0;
}

// ---- Sliders -----------------------------------------------------------------

SliderPtr Sliders::Add(long, const QString& Key, const QString& Caption) {
    auto slider = std::make_shared<Slider>();
    slider->key_ = Key;
    slider->caption_ = Caption;
    auto bar = bar_.lock();
    if (list_.Add(slider, Key)) {
        slider->bar_ = bar_;
        // The first slider added to an empty collection becomes active.
        if (bar && list_.Count() == 1) bar->active_ = slider;
    }
    if (bar) bar->Redraw();
    return slider;
}

void Sliders::Remove(const QVariant& IndexKey) {
    auto slider = list_.Remove(IndexKey);
    auto bar = bar_.lock();
    // A removed active slider passes the role to the first visible slider; if none is visible, the
    // bar is left with no active slider.
    if (slider && bar && bar->ActiveSlider() == slider) bar->PassActiveRole(slider.get(), false);
    if (slider) slider->bar_.reset();  // detached: it changes no count
    if (bar) bar->Redraw();
}

}  // namespace zvcomctl
