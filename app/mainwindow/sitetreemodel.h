#pragma once
// The project tree as a Qt item model over the nodes read from the project
// database. The model never changes a node: a rebuild hands it a new set of
// nodes at once (one reset), and expanding or selecting reads what is there.
#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <vector>

#include "app/store/elements/sitenodes.h"

class SiteTreeModel : public QAbstractItemModel {
public:
    // The node key under this role ("SITEID12", ...).
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit SiteTreeModel(QObject* parent = nullptr);

    // Replaces every node.
    void SetNodes(sitetree::SiteNodes nodes);
    const sitetree::SiteNodes& Nodes() const { return *nodes_; }

    QModelIndex IndexOfNode(int node) const;
    // -1 for an invalid index.
    int NodeOf(const QModelIndex& index) const;
    QModelIndex FindKey(const QString& key) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::unique_ptr<sitetree::SiteNodes> nodes_;
    mutable std::vector<QIcon> icons_;  // by picture index of the nodes
};
