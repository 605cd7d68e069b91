// Page actions dispatched to a recording host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/pageactions.h"
#include "platform/core/programfolder.h"
#include "tests/pages/recordinghost.h"
#include "tests/support/testsupport.h"

namespace {

using zvtest::RecordingHost;

TEST(PageActions, EveryIdReachesItsAction) {
    struct Case {
        const char* id;
        std::vector<std::string> calls;
    } cases[] = {
        {"SDPAGEID12", {"edit 12 0", "redraw"}},
        {"FDPAGEID12", {"edit 12 1", "redraw"}},
        {"SDPROCID7", {"edit 7 2", "redraw"}},
        {"FDPROCID7", {"edit 7 3", "redraw"}},
        {"PARAMID5", {"edit 5 4", "redraw"}},
        {"FUNCTIONID7", {"select PROCID7"}},
        {"SDREDIRID3", {"edit 3 5", "redraw"}},
        {"FDREDIRID3", {"edit 3 6", "redraw"}},
        {"REDIRECTID3", {"select REDIRID3"}},
        {"SDFORMID4", {"edit 4 7", "redraw"}},
        {"FDFORMID4", {"edit 4 8", "redraw"}},
        {"POSTID4", {"select POSTID4"}},
        {"INCLUDEID34", {"select SITEID34"}},
        {"SDHREFID12", {"edit 12 9", "redraw"}},
        {"FDHREFID12", {"edit 12 10", "redraw"}},
        {"HREFID12", {"select HREFID12"}},
        {"SDTABLEID5", {"edit 5 11", "redraw"}},
        {"FDTABLEID5", {"edit 5 12", "redraw"}},
        {"TABLEID5", {"select TABLEID5"}},
        {"SDFIELDID8", {"edit 8 13", "redraw"}},
        {"FDFIELDID8", {"edit 8 14", "redraw"}},
        {"FIELDID8", {"select FIELDID8"}},
        {"NOSITEIDCP", {"new"}},
        {"NOSITEIDOP", {"open"}},
        // Nothing for unknown, empty or prefixed ids.
        {"", {}},
        {"XHREFID12", {}},
        {"XNOSITEIDCP", {}},
        {"sdpageid12", {}},
        {"EDIT12", {}},
        {"NOSITEIDCPX", {}},
        {"HREFID", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingHost host;
        pages::ResolveAction(c.id, host);
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST(PageActions, CancelledEditKeepsThePageAndBadKeysAreReported) {
    zvtest::MessageRecorder messages;
    RecordingHost host;
    host.saves = false;
    pages::ResolveAction("SDPAGEID12", host);
    EXPECT_EQ(host.calls, std::vector<std::string>{"edit 12 0"});
    EXPECT_TRUE(messages.messages.empty());
    host.calls.clear();
    zvtest::TempDir logDir;
    zv::SetProgramFolder(logDir.Path());  // the error log goes there
    for (const char* bad : {"SDPAGEIDx", "PARAMID", "FDPROCID99999999999"}) {
        pages::ResolveAction(bad, host);
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(messages.messages.size(), 3u);

    // A jump to a node the tree does not hold shows the error message.
    host.nodeExists = false;
    pages::ResolveAction("FUNCTIONID7", host);
    EXPECT_EQ(host.calls, std::vector<std::string>{"select PROCID7"});
    ASSERT_EQ(messages.messages.size(), 4u);
    EXPECT_NE(messages.messages.back().text.find("PROCID7"), std::string::npos);
    zv::SetProgramFolder("");
}

}  // namespace
