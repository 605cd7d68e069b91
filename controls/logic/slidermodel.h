#pragma once
// The slider bar's content: Sliders, Slider, SliderItems and SliderItem.
// Collections are ordered, from position 1, with optional text keys unique
// without regard to case. Downward references own (bar → sliders → slider →
// items → item); upward ones are weak, so a removed object or one the bar
// outlived is safe to use and acts on nothing. Only objects in a collection
// are attached: a slider returned for a duplicate key, or removed, changes
// no count and draws nothing.
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "controls/zvcomctl.h"

namespace zvcomctl {

class SliderBarLogic;
class Slider;
class SliderItem;
class SliderItems;
using SliderPtr = std::shared_ptr<Slider>;
using SliderItemPtr = std::shared_ptr<SliderItem>;

// A rectangle as the platform gives it: right and bottom exclusive.
struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(double x, double y) const {  // all four edges included
        return x >= Left && x <= Right && y >= Top && y <= Bottom;
    }
    bool operator==(const Box&) const = default;
};

namespace detail {
// A keyed, ordered list of shared objects, positions from 1.
template <typename T>
class KeyedList {
public:
    // False when the key is in use already (in any letter case).
    bool Add(const std::shared_ptr<T>& object, const QString& key);
    std::shared_ptr<T> Item(const QVariant& indexOrKey) const;
    std::shared_ptr<T> Remove(const QVariant& indexOrKey);
    long Count() const { return long(items_.size()); }
    const std::vector<std::shared_ptr<T>>& All() const { return items_; }
    bool Holds(const T* object) const;

private:
    long IndexOf(const QVariant& indexOrKey) const;  // 0 when none
    std::vector<std::shared_ptr<T>> items_;
    std::vector<QString> keys_;
};
}  // namespace detail

class ZVCOMCTL_EXPORT SliderItem : public std::enable_shared_from_this<SliderItem> {
public:
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Position or key of the image in the bar's current list; invalid for none.
    // On the active slider, an image the list does not hold raises
    // ControlError 42918 after the value is stored.
    QVariant Icon() const { return icon_; }
    void SetIcon(const QVariant& icon);
    QString Key() const { return key_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);  // may raise 42918 as SetIcon

    // Layout, from the last layout of its slider.
    Box ItemBox() const { return item_; }
    Box IconBox() const { return icon_cell_; }
    Box CaptionBox() const;
    QPoint IconAt() const { return iconAt_; }
    bool Clipped() const { return clipped_; }
    int16_t State() const { return state_; }
    // The image was not in the list at the last layout: an empty cell.
    bool IconMissing() const { return missing_; }
    SliderPtr OwnerSlider() const { return slider_.lock(); }

private:
    friend class SliderItems;
    friend class Slider;
    friend class SliderBarLogic;
    void SetLocation(int left, int top, int right, int bottom);
    std::shared_ptr<SliderBarLogic> Bar() const;
    bool OnActiveSlider() const;

    std::weak_ptr<Slider> slider_;
    QString key_;
    QString caption_;
    QVariant icon_;
    bool visible_ = true;
    Box item_, icon_cell_;
    QPoint iconAt_;
    bool clipped_ = false;
    int16_t state_ = 0;
    bool missing_ = false;
    QVariant reported_;  // the icon value last reported missing
    bool hasReported_ = false;
};

class ZVCOMCTL_EXPORT SliderItems {
public:
    // Adds at the end (Index is not used). A key already in use, in any
    // letter case: the item is made and returned, but is not in the list.
    SliderItemPtr Add(long Index = 0, const QString& Key = QString(), const QString& Caption = QString(),
                      const QVariant& Icon = QVariant());
    void Remove(const QVariant& IndexKey);
    SliderItemPtr Item(const QVariant& IndexKey) const { return list_.Item(IndexKey); }
    long Count() const { return list_.Count(); }
    const std::vector<SliderItemPtr>& All() const { return list_.All(); }

private:
    friend class Slider;
    void Changed();
    std::weak_ptr<Slider> slider_;
    detail::KeyedList<SliderItem> list_;
};

class ZVCOMCTL_EXPORT Slider : public std::enable_shared_from_this<Slider> {
public:
    SliderItemPtr ActiveSliderItem() const { return activeItem_; }
    void SetActiveSliderItem(const SliderItemPtr& item) { activeItem_ = item; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The item opened with the slider: a position, a key, an item, or none
    // (Empty, 0 or the empty text).
    SliderItemPtr DefaultItem() const;
    QVariant DefaultItemValue() const { return defaultValue_; }
    void SetDefaultItem(const QVariant& positionOrKey);
    void SetDefaultItem(const SliderItemPtr& item);
    std::shared_ptr<zvcomctl::SliderItems> SliderItems();
    // The item collection when it exists, without making it.
    std::shared_ptr<zvcomctl::SliderItems> ItemsIfAny() const { return items_; }
    QString Key() const { return key_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Layout, from the bar's last layout.
    Box HeaderBox() const { return header_; }
    int ItemAreaHeight() const { return areaHeight_; }
    long TopItem() const { return topItem_; }
    void SetTopItem(long top) { topItem_ = top; }

private:
    friend class Sliders;
    friend class SliderItem;
    friend class SliderItems;
    friend class SliderBarLogic;
    std::shared_ptr<SliderBarLogic> Bar() const { return bar_.lock(); }
    bool IsActive() const;
    void SetBounds(int left, int top, int right, int bottom, int areaHeight);
    // Lays the items out in the item area; reports images the list lacks.
    void LayoutItems();

    std::weak_ptr<SliderBarLogic> bar_;
    QString key_;
    QString caption_;
    bool visible_ = true;
    Box header_;
    int areaHeight_ = 0;
    long topItem_ = 1;
    SliderItemPtr activeItem_;
    QVariant defaultValue_;
    SliderItemPtr defaultItem_;
    std::shared_ptr<zvcomctl::SliderItems> items_;
};

class ZVCOMCTL_EXPORT Sliders {
public:
    // Adds at the end (Index is not used). The first slider of the bar becomes
    // its active slider. A key already in use: the slider is made and
    // returned, but is not in the list and changes nothing.
    SliderPtr Add(long Index = 0, const QString& Key = QString(), const QString& Caption = QString());
    // Removing the active slider passes the role to the first visible slider
    // left.
    void Remove(const QVariant& IndexKey);
    SliderPtr Item(const QVariant& IndexKey) const { return list_.Item(IndexKey); }
    long Count() const { return list_.Count(); }
    const std::vector<SliderPtr>& All() const { return list_.All(); }
    bool Holds(const Slider* slider) const { return list_.Holds(slider); }

private:
    friend class SliderBarLogic;
    std::weak_ptr<SliderBarLogic> bar_;
    detail::KeyedList<Slider> list_;
};

}  // namespace zvcomctl
