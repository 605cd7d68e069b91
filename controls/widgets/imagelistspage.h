#pragma once
// The Image Lists page: picks, for a control that shows icons, which image
// list of its form serves as its large icons (Icons) and which as its small
// ones (SmallIcons). A designer shows it as a task dialog; a program may
// show it too.
#include <QDialog>
#include <QList>

#include "controls/widgets/zvimagelist.h"
#include "controls/zvcomctl.h"

class QComboBox;
class QPushButton;

namespace zvcomctl {

// What the page needs of the control it edits.
class ZVCOMCTL_EXPORT ImageListsTarget {
public:
    virtual ~ImageListsTarget() = default;
    virtual QList<QWidget*> ParentControls() const = 0;
    virtual ZVImageList* Icons() = 0;
    virtual void SetIcons(QObject* list) = 0;
    virtual ZVImageList* SmallIcons() = 0;
    virtual void SetSmallIcons(QObject* list) = 0;
};

}  // namespace zvcomctl

class ZVCOMCTL_EXPORT ImageListsPP : public QDialog {
    Q_OBJECT

public:
    explicit ImageListsPP(QWidget* parent = nullptr);

    // Fills both lists from the target's form and selects its current lists;
    // changes nothing on the target. A list the form does not hold shows as
    // "<none>".
    void SelectionChanged(zvcomctl::ImageListsTarget* target);
    // Sets the target's lists to the entries chosen (by the list objects they
    // stand for); "<none>" takes a list away.
    void ApplyChanges();
    bool Changed() const { return changed_; }

signals:
    // After ApplyChanges, with the names now chosen (empty for none).
    void Applied(const QString& iconsName, const QString& smallIconsName);

private:
    void Fill(QComboBox* combo, const QList<ZVImageList*>& lists, ZVImageList* current);
    static ZVImageList* Chosen(const QComboBox* combo);

    QComboBox* cboImageList = nullptr;
    QComboBox* cboImageListSmall = nullptr;
    QPushButton* applyButton_ = nullptr;
    zvcomctl::ImageListsTarget* target_ = nullptr;
    bool changed_ = false;
    bool filling_ = false;
};
