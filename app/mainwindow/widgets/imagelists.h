#pragma once
// The picture lists of the main window, which every window of the program
// takes its pictures from by key: the large pictures of dialogs and progress
// steps, the small icons of the project tree and the toolbar pictures (also
// used by the description editor's toolbar).
//
// The lists live for the whole process, so a dialog can use them without a
// main window (and tests can check them on their own). Call them only from the
// user-interface thread, after QApplication exists.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

// An ordered list of pictures, each under a text key that is unique in the
// list and found without regard to letter case.
class ImageList {
public:
    // Pictures of `size` (added pictures are scaled to it when they differ);
    // a valid `maskColor` becomes transparent in every picture added.
    explicit ImageList(QSize size = {}, QColor maskColor = {});

    // Adds at the end. A key already in the list is refused (false), so the
    // list never holds two pictures under one key.
    bool Add(const QString& key, const QPixmap& picture);
    int Count() const { return static_cast<int>(items_.size()); }
    bool Exists(const QString& key) const;
    // The picture under the key; a null pixmap when there is none.
    QPixmap Picture(const QString& key) const;
    QIcon Icon(const QString& key) const;
    // The keys in list order.
    QStringList Keys() const;
    QSize ImageSize() const { return size_; }
    void Clear() { items_.clear(); }

private:
    struct Item {
        QString key;
        QPixmap picture;
    };
    const Item* Find(const QString& key) const;
    QSize size_;
    QColor mask_;
    std::vector<Item> items_;
};

namespace modImageLists {

// 32 x 32 pictures: "ASP", "FOLDER", "INFO", "SITE", "FUNCTION", "PROPERTY",
// "FIELD", "SUB", "REDIRECT", "HTML", "IMAGE", "FORM", "LINK", "MDB",
// "NEWDATABASE", "SITESTRUCTURE", "ANALYZING", "SCANNING", "FINISHED",
// "NEWDOCPROJ", "WRITEINDEX", "FILETYPE", "TABLE". Filled on first use.
ImageList& imlIcons();
// 16 x 16 tree icons: "FOLDER", "ASP", "HTML", "IMAGE", "UNKNOWN", "SITE",
// "CSS", "FUNCTION", "PROPERTY", "REDIRECT", "SUB", "VJP", "ASA", "JS",
// "LINK", "FORM", "VIP", "SLN", "MDB", "TABLE", "FIELD". Filled on first use.
ImageList& imlTreeview();
// The toolbar pictures (21 x 20, magenta transparent), filled by
// SetupImageLists: normal (grey) and under the mouse (coloured).
ImageList& imlTB();
ImageList& imlTBHot();

// Fills each toolbar list that is still empty; a list that holds pictures is
// left as it is, so a second call adds nothing. A picture that cannot be
// loaded is reported through the error log ("frmMain", "SetupImageLists") and
// ends the filling there. Returns false after such a failure.
bool SetupImageLists();

// A toolbar icon for a button key: the normal picture and the hot one for
// the hovered (active) look; disabled, the normal one greyed.
QIcon ToolbarIcon(const QString& key);

}  // namespace modImageLists
