#pragma once
// Page actions: what a link on an element page asks of the program. An
// action id is an upper-case word, for edit and jump actions followed by an
// element key in decimal digits: "SDPAGEID12" edits file 12's short
// description, "FUNCTIONID7" selects procedure 7's tree node, "NOSITEIDCP"
// starts a new project. The page view hands the id over once its own click
// handling has returned.
#include <string>

namespace pages {

class IPageHost {  // the main window implements it
public:
    virtual ~IPageHost() = default;
    virtual bool EditDescription(long lKey, long lEditType) = 0;  // opens the editor; true when saved
    virtual bool ShowNodeByKey(const std::string& sKey) = 0;  // select, ensure visible, focus; its page follows
    virtual void NewProject() = 0;
    virtual void OpenProject() = 0;
    virtual void RedrawPage() = 0;  // shows the current node's page again
};

// Dispatches one action id: an edit id opens the editor with its edit type
// (0-14) and redraws the page after a save; a jump id selects its node; the
// two no-project ids start New and Open. Words count only at the start of
// the id; unknown and empty ids do nothing. An edit id whose key is not a
// whole number is reported and does nothing.
void ResolveAction(const std::string& sActionId, IPageHost& host);

}  // namespace pages
