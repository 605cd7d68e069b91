#include "app/mainwindow/widgets/imagelists.h"

#include <QBitmap>
#include <QFile>
#include <exception>
#include <utility>

#include "app/store/errorlog.h"
#include "platform/core/error.h"

ImageList::ImageList(QSize size, QColor maskColor) : size_(size), mask_(maskColor) {}

const ImageList::Item* ImageList::Find(const QString& key) const {
    for (const Item& item : items_)
        if (item.key.compare(key, Qt::CaseInsensitive) == 0) return &item;
    return nullptr;
}

bool ImageList::Add(const QString& key, const QPixmap& picture) {
    if (key.isEmpty() || picture.isNull() || Find(key)) return false;
    QPixmap pm = picture;
    if (size_.isValid() && pm.size() != size_)
        pm = pm.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (mask_.isValid()) pm.setMask(pm.createMaskFromColor(mask_, Qt::MaskInColor));
    items_.push_back({key, pm});
    return true;
}

bool ImageList::Exists(const QString& key) const {
    return Find(key) != nullptr;
}

QPixmap ImageList::Picture(const QString& key) const {
    const Item* item = Find(key);
    return item ? item->picture : QPixmap();
}

QIcon ImageList::Icon(const QString& key) const {
    const Item* item = Find(key);
    return item ? QIcon(item->picture) : QIcon();
}

QStringList ImageList::Keys() const {
    QStringList keys;
    for (const Item& item : items_) keys << item.key;
    return keys;
}

namespace modImageLists {
namespace {

// The pictures are our own artwork (templates/pics), compiled into the
// program as resources under ":/pics/".
QPixmap Load(const QString& path) {
    QPixmap pm;
    if (!QFile::exists(path) || !pm.load(path))
        throw zv::Error(zv::err::kFileNotFound, "The picture '" + path.toStdString() + "' cannot be loaded.");
    return pm;
}

const QColor kTransparent(255, 0, 255);

// Fills a list once; a failed filling is reported once and not tried again,
// so every later look-up does not raise the same message.
void FillFromFolder(ImageList& list, bool& tried, const char* folder, std::initializer_list<const char*> keys,
                    const char* procedure) {
    if (tried || list.Count() > 0) return;
    tried = true;
    try {
        for (const char* key : keys)
            list.Add(key, Load(QStringLiteral(":/pics/%1/%2.png")
                                   .arg(QLatin1String(folder), QString::fromLatin1(key).toLower())));
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", procedure, e);
    }
}

// Toolbar keys with the picture of the normal and of the hot list.
const std::pair<const char*, std::pair<const char*, const char*>> kToolbarPictures[] = {
    {"Save", {"2120-SAVEBW256", "2120-SAVECOL256"}},
    {"Bold", {"2120-BOLDBW", "2120-BOLD"}},
    {"Italic", {"2120-ITALICBW", "2120-ITALIC"}},
    {"Underline", {"2120-UNDERLINEBW", "2120-UNDERLINE"}},
    {"Color", {"2120-COLORBW", "2120-COLOR"}},
    {"Numbers", {"2120-NUMBERSBW", "2120-NUMBERS"}},
    {"Bullets", {"2120-BULLETSBW", "2120-BULLETS"}},
    {"Outdent", {"2120-OUTDENTBW", "2120-OUTDENT"}},
    {"Indent", {"2120-INDENTBW", "2120-INDENT"}},
    {"Leftjustify", {"2120-LEFTJUSTIFYBW", "2120-LEFTJUSTIFY"}},
    {"Center", {"2120-CENTERBW", "2120-CENTER"}},
    {"Rightjustify", {"2120-RIGHTJUSTIFYBW", "2120-RIGHTJUSTIFY"}},
    {"New", {"2120-NEWBW", "2120-NEWCOL"}},
    {"Open", {"2120-OPENCOL16", "2120-OPENCOL16"}},
    {"New Website", {"2120-CREATEWEBSITE", "2120-CREATEWEBSITE"}},
    {"New Worddoc", {"2120-WORD", "2120-WORD"}},
    {"Rescan", {"2120-RESCAN", "2120-RESCAN"}},
};

QPixmap ToolbarPicture(const char* name) {
    return Load(QStringLiteral(":/pics/toolbar/%1.png").arg(QLatin1String(name)));
}

}  // namespace

ImageList& imlIcons() {
    static ImageList list(QSize(32, 32));
    static bool tried = false;
    FillFromFolder(list, tried, "icons",
                   {"ASP",      "FOLDER",     "INFO",        "SITE",          "FUNCTION",  "PROPERTY",
                    "FIELD",    "SUB",        "REDIRECT",    "HTML",          "IMAGE",     "FORM",
                    "LINK",     "MDB",        "NEWDATABASE", "SITESTRUCTURE", "ANALYZING", "SCANNING",
                    "FINISHED", "NEWDOCPROJ", "WRITEINDEX",  "FILETYPE",      "TABLE"},
                   "imlIcons");
    return list;
}

ImageList& imlTreeview() {
    static ImageList list(QSize(16, 16));
    static bool tried = false;
    FillFromFolder(list, tried, "tree",
                   {"FOLDER",   "ASP",      "HTML",     "IMAGE", "UNKNOWN", "SITE",  "CSS",
                    "FUNCTION", "PROPERTY", "REDIRECT", "SUB",   "VJP",     "ASA",   "JS",
                    "LINK",     "FORM",     "VIP",      "SLN",   "MDB",     "TABLE", "FIELD"},
                   "imlTreeview");
    return list;
}

ImageList& imlTB() {
    static ImageList list(QSize(21, 20), kTransparent);
    return list;
}

ImageList& imlTBHot() {
    static ImageList list(QSize(21, 20), kTransparent);
    return list;
}

bool SetupImageLists() {
    try {
        if (imlTB().Count() == 0)
            for (const auto& [key, pictures] : kToolbarPictures)
                imlTB().Add(key, ToolbarPicture(pictures.first));
        if (imlTBHot().Count() == 0)
            for (const auto& [key, pictures] : kToolbarPictures)
                imlTBHot().Add(key, ToolbarPicture(pictures.second));
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("frmMain", "SetupImageLists", e);
        return false;
    }
}

QIcon ToolbarIcon(const QString& key) {
    QIcon icon;
    const QPixmap normal = imlTB().Picture(key);
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    const QPixmap hot = imlTBHot().Picture(key);
    if (!hot.isNull()) icon.addPixmap(hot, QIcon::Active);
    // A disabled button is greyed by the toolbar from its normal picture,
    // so it looks as disabled as its menu item.
    return icon;
}

}  // namespace modImageLists
