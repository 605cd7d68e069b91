/*
 * Turns a page link's action id into a call on the page host by matching it against a fixed table
 * of prefix words. Each entry says whether its word edits a description (with the edit type),
 * jumps to a tree node (with the node key's prefix), or starts a new or opened project.
 * ResolveAction takes the first entry whose word begins the id and acts on the rest of the id.
 */
#include "app/pages/pageactions.h"

#include "app/pages/pagenames.h"

#include "app/store/errorlog.h"
#include "platform/core/error.h"

namespace pages {

namespace {

enum class Kind { Edit, Jump, New, Open };

struct Action {
    const char* word;
    Kind kind;
    long editType;       // edit actions
    const char* target;  // jump actions: the tree key's prefix
};

// In the order they are tried. Longer words that contain a shorter one
// ("SDHREFID" holds "HREFID") come first, so each id has one meaning.
constexpr Action kActions[] = {
    {"SDPAGEID", Kind::Edit, 0, nullptr},     {"FDPAGEID", Kind::Edit, 1, nullptr},
    {"SDPROCID", Kind::Edit, 2, nullptr},     {"FDPROCID", Kind::Edit, 3, nullptr},
    {"PARAMID", Kind::Edit, 4, nullptr},      {"FUNCTIONID", Kind::Jump, 0, "PROCID"},
    {"SDREDIRID", Kind::Edit, 5, nullptr},    {"FDREDIRID", Kind::Edit, 6, nullptr},
    {"REDIRECTID", Kind::Jump, 0, "REDIRID"}, {"SDFORMID", Kind::Edit, 7, nullptr},
    {"FDFORMID", Kind::Edit, 8, nullptr},     {"POSTID", Kind::Jump, 0, "POSTID"},
    {"INCLUDEID", Kind::Jump, 0, "SITEID"},   {"SDHREFID", Kind::Edit, 9, nullptr},
    {"FDHREFID", Kind::Edit, 10, nullptr},    {"HREFID", Kind::Jump, 0, "HREFID"},
    {"SDTABLEID", Kind::Edit, 11, nullptr},   {"FDTABLEID", Kind::Edit, 12, nullptr},
    {"TABLEID", Kind::Jump, 0, "TABLEID"},    {"SDFIELDID", Kind::Edit, 13, nullptr},
    {"FDFIELDID", Kind::Edit, 14, nullptr},   {"FIELDID", Kind::Jump, 0, "FIELDID"},
    {"NOSITEIDCP", Kind::New, 0, nullptr},    {"NOSITEIDOP", Kind::Open, 0, nullptr},
};

}  // namespace

void ResolveAction(const std::string& sActionId, IPageHost& host) {
    for (const Action& a : kActions) {
        const std::string word = a.word;
        // A prefix test: an id shorter than the word fails the compare, and the first match ends
        // the search. So "SDHREFID5" is taken as edit type 9 for key 5 and never reaches "HREFID".
        if (sActionId.compare(0, word.size(), word) != 0) continue;
        const std::string rest = sActionId.substr(word.size());
        switch (a.kind) {
            case Kind::Edit: {
                long key = 0;
                if (!ParseRowKey(rest, key)) {
                    modMain::LogError("frmMain", "ResolveAction", zv::err::kTypeMismatch,
                                      "Type mismatch: '" + sActionId + "' names no element");
                    return;
                }
                // The page is redrawn only when the editor reports a save.
                if (host.EditDescription(key, a.editType)) host.RedrawPage();
                return;
            }
            case Kind::Jump: {
                // A jump word with no key after it does nothing and is not reported.
                if (rest.empty()) return;
                // A target the tree does not hold: said, and nothing changes.
                const std::string node = a.target + rest;
                if (!host.ShowNodeByKey(node))
                    modMain::LogError("frmMain", "ResolveAction", zv::err::kElementNotFound,
                                      "Element not found: '" + node + "'");
                return;
            }
            case Kind::New:
                // Only the bare word counts; "NOSITEIDCP" followed by anything does nothing.
                if (rest.empty()) host.NewProject();
                return;
            case Kind::Open:
                if (rest.empty()) host.OpenProject();
                return;
        }
    }
}

}  // namespace pages
