#pragma once
// The project tree's nodes, read from the project database without any
// window code: one scan's root, its folders and files placed by each row's
// parent, and under each file the elements found in it. Every node carries the key the pages
// and the commands find it by ("SITEID12", "PARAMID12-7", ...). The whole
// tree is read at once and never changed afterwards; a rebuild reads a new
// one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {
class Connection;
}
namespace store {
class IProgress;
}

namespace sitetree {

class DocumentedRows;

enum class NodeKind : std::uint8_t {
    Site,
    Folder,
    File,
    Procedure,
    Parameter,
    Redirect,
    Post,
    HRef,
    Table,
    Field
};

class SiteNodes {
public:
    // The parent index of a top-level node.
    static constexpr int kNoParent = -1;

    // Reads the scan `lSiteID` over the caller's open connection. With a
    // progress surface, the folder walk advances its bar by one per row of
    // the scan and yields; without one it builds silently. Failures are
    // logged under "frmMain" and the procedure of their step; a failed step
    // ends only itself, except one of the folder walk, which ends the read
    // (LevelWalkComplete() is false then and no element nodes are added).
    // The rows shown are those the rule of documented rows
    // (sitetree::DocumentedRows) documents, as the website and the document
    // do: the folders and files placed below the scan's one root
    // (store::FindSiteRoot), which is the one top-level node whatever its
    // row's folder flag says, and the elements their holders may hold. The
    // rows it leaves out are logged, each kind and reason once, and the
    // read tells the user once, in words, how many it left out and why (not
    // when the scan has no root: the window then says it cannot show the
    // scan). No walk recurses per level.
    static SiteNodes Read(db::Connection& cn, long lSiteID, store::IProgress* progress = nullptr);

    // Reads the same rows as Read and builds nothing: the number of rows and
    // of the bytes of their values read. The benchmark's measure of what the
    // database alone costs (it keeps the bytes, so no read is left out).
    struct RowsRead {
        long rows = 0;
        std::size_t bytes = 0;
    };
    static RowsRead ReadRows(db::Connection& cn, long lSiteID);

    int Count() const { return static_cast<int>(nodes_.size()); }
    bool LevelWalkComplete() const { return levelWalkComplete_; }
    // Why the folder walk could not read the scan's folders and files, where
    // a page of the project file is damaged (the engine's words; logged, no
    // box): empty otherwise.
    const std::string& Damage() const { return damage_; }
    // The rule's verdict on each row read, for the pages beside the tree: a
    // page lists what the tree shows. None before a read.
    const DocumentedRows* Rows() const { return rows_.get(); }

    // Children of a node in their order; kNoParent asks for the top level.
    int ChildCount(int parent) const;
    int Child(int parent, int row) const;
    int Parent(int node) const { return nodes_[node].parent; }
    // The node's place among its parent's children.
    int Row(int node) const { return nodes_[node].row; }

    NodeKind Kind(int node) const { return nodes_[node].kind; }
    const std::string& Text(int node) const { return nodes_[node].text; }
    // Key of the tree picture ("SITE", "FOLDER", "ASP", "PROPERTY", ...).
    const std::string& Picture(int node) const { return pictures_[nodes_[node].picture]; }
    // The same as a small number, the same for every node of one picture.
    int PictureIndex(int node) const { return nodes_[node].picture; }
    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    const std::string& PictureKey(int index) const { return pictures_[index]; }
    std::string Key(int node) const;
    // The node with that key; -1 when there is none.
    int Find(std::string_view key) const;

private:
    struct Node {
        std::int32_t parent = kNoParent;
        std::int32_t row = 0;
        std::int32_t firstChild = 0;  // into children_
        std::int32_t childCount = 0;
        std::int32_t pkid = 0;
        std::int32_t extra = 0;  // a parameter's procedure key
        NodeKind kind = NodeKind::Site;
        std::uint16_t picture = 0;
        std::string text;
    };
    class Builder;

    std::vector<Node> nodes_;
    std::vector<std::int32_t> children_;  // every node's children, grouped by parent
    std::vector<std::int32_t> top_;       // top-level nodes
    std::vector<std::string> pictures_;
    // (key prefix, PKID) -> node
    std::unordered_map<std::uint64_t, std::int32_t> byKey_;
    bool levelWalkComplete_ = false;
    std::string damage_;
    std::shared_ptr<const DocumentedRows> rows_;
};

}  // namespace sitetree
