#pragma once
// The folder caption bar's behaviour apart from any widget: caption room,
// the image list found by name, the latching drop-down button's states and
// events, and the persisted properties. The widget (or a test) supplies the
// surroundings through FolderBarHost.
#include <QCursor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

#include "controls/propertybag.h"
#include "controls/widgets/zvimagelist.h"
#include "controls/zvcomctl.h"

enum ZVFolderBarValueConstants : int32_t { zvUnpressed = 0, zvPressed = 1 };

namespace zvcomctl {

enum FolderBarState : int16_t { kBarNormal = 0, kBarHot = 1, kBarPressed = 2 };

// The bar's two fonts: the caption's 12-point bold and the icon caption's
// 10-point regular, in the desktop's face.
ZVCOMCTL_EXPORT QFont FolderBarCaptionFont();
ZVCOMCTL_EXPORT QFont FolderBarIconCaptionFont();

class ZVCOMCTL_EXPORT FolderBarHost {
public:
    virtual ~FolderBarHost() = default;
    virtual QSize ClientSize() const = 0;
    virtual int TextWidth(const QString& text, const QFont& font) const = 0;
    // The first control of the container with this exact name, when it is
    // an image list.
    virtual ZVImageList* FindImageList(const QString& name) const = 0;
    // Something visible changed: repaint (and show the pointer).
    virtual void Repaint() = 0;
    virtual void RaiseClick() = 0;
    virtual void RaiseMouseDown(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseMove(short button, short shift, float x, float y) = 0;
    virtual void RaiseMouseUp(short button, short shift, float x, float y) = 0;
    virtual void RaisePropertyChanged(const QString& name) = 0;
};

// What a paint needs, in pixels.
struct FolderBarLook {
    QSize Size;
    QString Caption;
    QRect CaptionRect;  // bottom-aligned, ends in an ellipsis when cut
    QString IconCaption;
    QRect IconCaptionRect;  // empty without an icon caption
    QPointer<ZVImageList> List;
    QVariant Image;
    QPoint IconAt;  // top-left of the icon, when HasImage
    bool HasImage = false;
    bool HighLight = true;
    int CaptionWidth = 0;
    int16_t State = kBarNormal;
};
// Paints the whole bar: cleared to the button shadow, texts in the window
// background colour, the icon, and with HighLight the arrow and the edge of
// the state.
ZVCOMCTL_EXPORT void PaintFolderBar(QPainter& painter, const FolderBarLook& look, const QPalette& palette);

class ZVCOMCTL_EXPORT FolderBarLogic {
public:
    explicit FolderBarLogic(FolderBarHost& host) : host_(host) {}

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // A new bar's caption is its name. Qt names a widget after making it, so
    // until a caption is set (or read from a saved form) the caption follows
    // the name the form gives the control.
    void NameChanged(const QString& name);
    bool HighLight() const { return highLight_; }
    void SetHighLight(bool on);
    QString IconCaption() const { return iconCaption_; }
    void SetIconCaption(const QString& text);
    // The image list; a held list, or the first control of the container that
    // bears the stored name. Setting an object that is not an image list
    // changes nothing; setting none removes the list.
    ZVImageList* Icons();
    void SetIcons(QObject* list);
    QString IconsName() const { return imageListName_; }
    // Index or key of the icon in the list; an invalid QVariant is Empty.
    QVariant Image() const { return image_; }
    void SetImage(const QVariant& image);
    std::optional<QCursor> MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const std::optional<QCursor>& icon);
    int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(long value);  // ControlError 6 or 380 when refused
    ZVFolderBarValueConstants Value() const { return state_ == kBarPressed ? zvPressed : zvUnpressed; }
    void SetValue(long value);
    void Refresh();

    int16_t State() const { return state_; }
    int CaptionWidth() const { return captionWidth_; }
    bool HasImage() const { return hasImage_; }
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }
    // The area that reacts to the pointer, bounds included.
    bool InButton(float x, float y) const;
    FolderBarLook Look();

    void Resize() { Refresh(); }
    void MouseDown(short button, short shift, float x, float y);
    void MouseMove(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    // The pointer left the control with no button held: as a move outside,
    // without an event.
    void PointerLeft();

    void InitProperties(const AmbientProperties& ambient);
    void ReadProperties(const PropertyBag& bag, const AmbientProperties& ambient);
    void WriteProperties(PropertyBag& bag, const AmbientProperties& ambient) const;

private:
    void CalcCaptionWidth();
    void UpdateImageList();
    void SetState(int16_t state);
    void Track(float x, float y);

    FolderBarHost& host_;
    QString caption_;
    bool captionSet_ = false;
    int captionWidth_ = 0;
    bool highLight_ = true;
    QString iconCaption_;
    QPointer<ZVImageList> imageList_;
    QString imageListName_;
    QVariant image_;
    int imageHeight_ = 0;
    int imageWidth_ = 0;
    QPointer<ZVImageList> lookedUp_;
    bool hasImage_ = false;
    int16_t state_ = kBarNormal;
    std::optional<QCursor> mouseIcon_;
    int16_t mousePointer_ = 0;
};

}  // namespace zvcomctl
