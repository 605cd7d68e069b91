/*
 * Serves a sitetree::SiteNodes set to Qt views as a one-column tree. Each index carries its node
 * number as internal id, so parent, data and NodeOf read the node back without any search. Rows
 * and parents come from the set's Child, Row and Parent, with an invalid index standing for
 * kNoParent. SetNodes swaps the whole set inside one model reset and empties the icon cache, which
 * data rebuilds on the next decoration request.
 */
#include "app/mainwindow/sitetreemodel.h"

#include "app/mainwindow/widgets/imagelists.h"

SiteTreeModel::SiteTreeModel(QObject* parent)
    : QAbstractItemModel(parent), nodes_(std::make_unique<sitetree::SiteNodes>()) {}

void SiteTreeModel::SetNodes(sitetree::SiteNodes nodes) {
    beginResetModel();
    *nodes_ = std::move(nodes);
    // Emptying the cache inside the reset matters: the new set may number its picture keys
    // differently, and views query again only after endResetModel.
    icons_.clear();
    endResetModel();
}

QModelIndex SiteTreeModel::IndexOfNode(int node) const {
    // A parent number outside the set, such as that of a top-level node, yields the invalid index,
    // the root of the tree.
    if (node < 0 || node >= nodes_->Count()) return {};
    return createIndex(nodes_->Row(node), 0, quintptr(node));
}

int SiteTreeModel::NodeOf(const QModelIndex& index) const {
    // An index of another model holds that model's internal id, so it counts as no node here.
    if (!index.isValid() || index.model() != this) return -1;
    return int(index.internalId());
}

QModelIndex SiteTreeModel::FindKey(const QString& key) const {
    return IndexOfNode(nodes_->Find(key.toStdString()));
}

QModelIndex SiteTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const int p = parent.isValid() ? NodeOf(parent) : sitetree::SiteNodes::kNoParent;
    if (row >= nodes_->ChildCount(p)) return {};
    return createIndex(row, 0, quintptr(nodes_->Child(p, row)));
}

QModelIndex SiteTreeModel::parent(const QModelIndex& child) const {
    const int node = NodeOf(child);
    if (node < 0) return {};
    return IndexOfNode(nodes_->Parent(node));
}

int SiteTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as Qt expects of a tree model.
    if (parent.column() > 0) return 0;
    return nodes_->ChildCount(parent.isValid() ? NodeOf(parent) : sitetree::SiteNodes::kNoParent);
}

int SiteTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool SiteTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant SiteTreeModel::data(const QModelIndex& index, int role) const {
    const int node = NodeOf(index);
    if (node < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(nodes_->Text(node));
        case Qt::DecorationRole: {
            // Icons are looked up once per picture key, not once per node.
            if (icons_.empty()) {
                icons_.reserve(std::size_t(nodes_->PictureCount()));
                for (int i = 0; i < nodes_->PictureCount(); ++i)
                    icons_.push_back(
                        modImageLists::imlTreeview().Icon(QString::fromStdString(nodes_->PictureKey(i))));
            }
            // The node's picture index picks its icon from the cache.
            return icons_[std::size_t(nodes_->PictureIndex(node))];
        }
        case KeyRole:
            return QString::fromStdString(nodes_->Key(node));
        default:
            return {};
    }
}

Qt::ItemFlags SiteTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
