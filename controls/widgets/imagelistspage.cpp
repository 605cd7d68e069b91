#include "controls/widgets/imagelistspage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace zvcomctl;

namespace {
const char* kListProperty = "zvImageLists";
}

ImageListsPP::ImageListsPP(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Image Lists"));
    cboImageList = new QComboBox(this);
    cboImageList->setObjectName(QStringLiteral("cboImageList"));
    cboImageListSmall = new QComboBox(this);
    cboImageListSmall->setObjectName(QStringLiteral("cboImageListSmall"));
    auto* normal = new QLabel(QStringLiteral("&Normal:"), this);
    normal->setObjectName(QStringLiteral("lblImageList0"));
    normal->setBuddy(cboImageList);
    auto* small = new QLabel(QStringLiteral("&Small:"), this);
    small->setObjectName(QStringLiteral("lblImageList1"));
    small->setBuddy(cboImageListSmall);
    auto* form = new QFormLayout;
    form->addRow(normal, cboImageList);
    form->addRow(small, cboImageListSmall);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    applyButton_ = buttons->button(QDialogButtonBox::Apply);
    applyButton_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (changed_) ApplyChanges();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    for (QComboBox* c : {cboImageList, cboImageListSmall})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (filling_) return;
            changed_ = true;
            applyButton_->setEnabled(true);
        });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(TwipsToPixels(4110), TwipsToPixels(2145) + buttons->sizeHint().height());
}

void ImageListsPP::Fill(QComboBox* combo, const QList<ZVImageList*>& lists, ZVImageList* current) {
    combo->clear();
    combo->addItem(QStringLiteral("<none>"));
    QList<QPointer<ZVImageList>> kept;
    for (ZVImageList* l : lists) {
        combo->addItem(l->Name(), int(kept.size()));
        kept.append(l);
    }
    combo->setProperty(kListProperty, QVariant::fromValue(kept));
    combo->setCurrentIndex(0);
    if (current)
        for (int i = 1; i < combo->count(); ++i)
            if (kept[combo->itemData(i).toInt()] == current) {
                combo->setCurrentIndex(i);
                break;
            }
}

ZVImageList* ImageListsPP::Chosen(const QComboBox* combo) {
    if (combo->currentIndex() < 1) return nullptr;
    const auto kept = combo->property(kListProperty).value<QList<QPointer<ZVImageList>>>();
    const int i = combo->currentData().toInt();
    return i >= 0 && i < kept.size() ? kept[i].data() : nullptr;
}

void ImageListsPP::SelectionChanged(ImageListsTarget* target) {
    target_ = target;
    filling_ = true;
    QList<ZVImageList*> lists;
    if (target)
        for (QWidget* w : target->ParentControls())
            if (auto* l = qobject_cast<ZVImageList*>(w)) lists.append(l);
    // Sorted by name; lists of one name keep their order on the form.
    std::stable_sort(lists.begin(), lists.end(), [](ZVImageList* a, ZVImageList* b) {
        return a->Name().compare(b->Name(), Qt::CaseInsensitive) < 0;
    });
    Fill(cboImageList, lists, target ? target->Icons() : nullptr);
    Fill(cboImageListSmall, lists, target ? target->SmallIcons() : nullptr);
    filling_ = false;
    changed_ = false;
    applyButton_->setEnabled(false);
}

void ImageListsPP::ApplyChanges() {
    if (!target_) return;
    ZVImageList* icons = Chosen(cboImageList);
    ZVImageList* small = Chosen(cboImageListSmall);
    target_->SetIcons(icons);
    target_->SetSmallIcons(small);
    changed_ = false;
    applyButton_->setEnabled(false);
    emit Applied(icons ? icons->Name() : QString(), small ? small->Name() : QString());
}
