#pragma once
// A page host that records what the page actions ask of it.
#include <string>
#include <vector>

#include "app/pages/pageactions.h"

namespace zvtest {

class RecordingHost : public pages::IPageHost {
public:
    bool saves = true;  // what the editor answers
    std::vector<std::string> calls;
    bool EditDescription(long lKey, long lEditType) override {
        calls.push_back("edit " + std::to_string(lKey) + " " + std::to_string(lEditType));
        return saves;
    }
    bool nodeExists = true;  // what the tree answers a jump
    bool ShowNodeByKey(const std::string& sKey) override {
        calls.push_back("select " + sKey);
        return nodeExists;
    }
    void NewProject() override { calls.push_back("new"); }
    void OpenProject() override { calls.push_back("open"); }
    void RedrawPage() override { calls.push_back("redraw"); }
};

}  // namespace zvtest
