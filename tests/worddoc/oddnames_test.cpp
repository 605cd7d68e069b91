// Names of a site copied from Windows (Windows-1252 bytes) and a name with a
// right-to-left override, through the scan, the element page and the Word
// document: every reader sees the names decoded and the override written
// visibly, never a replacement character or the override itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <tuple>

#include "app/pages/render.h"
#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/worddoc/worddoc.h"
#include "platform/core/programfolder.h"
#include "platform/db/db.h"
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"
#include "tests/worddoc/docxread.h"

namespace {

TEST(OddNames, ShownDecodedAndVisibleOnTheElementPageAndInTheDocument) {
    zvtest::TempDir program, registry, site, doc;
    zvtest::MessageRecorder boxes;
    const std::string tmpl = zv::ProgramFolder() + modDBFunctions::kTemplateFileName;
    program.Write(modDBFunctions::kTemplateFileName, zvtest::ReadFile(tmpl));
    zv::SetProgramFolder(program.Path());
    ::setenv("ZV_REGISTRY_DIR", registry.Path().c_str(), 1);

    webtest::WriteOddNames(site.Path());
    const store::Project project = webtest::ScanSite(site.Path(), doc.Path());
    const long siteId = project.SiteID();
    ASSERT_GT(siteId, 0);
    db::Connection cn;
    project.Open(cn);
    const std::string folder = "\xC3\x9Cmlaut", file = "B\xC3\xBChne.asp";
    auto rs = cn.OpenRecordset("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName=?", {siteId, file});
    ASSERT_FALSE(rs.EOF_());
    const std::string key = rs.Field(0).AsText();

    const std::string rtl = "rtl\\u202egpj.asp", override = "\xE2\x80\xAE", replacement = "\xEF\xBF\xBD";
    rs = cn.OpenRecordset("SELECT PKID FROM FileStructure WHERE SiteID=? AND FileName=?", {siteId, rtl});
    ASSERT_FALSE(rs.EOF_());
    const std::string rtlKey = rs.Field(0).AsText();

    // Each file's page names it as shown, and lists its procedure.
    pages::RenderContext ctx;
    ctx.sTemplatesDir = ZV_TEMPLATES_DIR;
    ctx.lSiteID = siteId;
    for (const auto& [k, name, proc] : {std::tuple{key, file, "Zeigen"}, std::tuple{rtlKey, rtl, "Spoof"}}) {
        const pages::RenderResult page = pages::RenderNode(cn, "SITEID" + k, ctx);
        ASSERT_EQ(page.status, pages::RenderStatus::Ok);
        EXPECT_NE(page.sHtml.find(name), std::string::npos) << name;
        EXPECT_NE(page.sHtml.find(proc), std::string::npos) << name;
        EXPECT_EQ(page.sHtml.find(replacement), std::string::npos) << name;
        EXPECT_EQ(page.sHtml.find(override), std::string::npos) << name;
    }

    // The document: the folder's and the page's sections, the link to the page.
    store::NullProgress progress;
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(worddoc::DocumentSite(cn, siteId, doc.Path(), progress, cancel).bWrote);
    const std::string xml = zvtest::ReadPart(doc.Path() + "Word/Documentation.docx", "word/document.xml");
    std::vector<std::string> texts;
    for (const zvtest::Para& p : zvtest::BodyParagraphs(xml)) texts.push_back(p.text);
    auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("Folder: " + folder)) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has("Filename: " + folder + "/" + file)) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(folder + "/" + file)) << ::testing::PrintToString(texts);  // windows.asp's link
    EXPECT_TRUE(has("Filename: " + rtl)) << ::testing::PrintToString(texts);
    EXPECT_EQ(xml.find(replacement), std::string::npos);
    EXPECT_EQ(xml.find(override), std::string::npos);

    cn.Close();
    zv::SetProgramFolder("");
    ::unsetenv("ZV_REGISTRY_DIR");
}

}  // namespace
