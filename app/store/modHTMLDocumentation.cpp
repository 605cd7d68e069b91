#include "app/store/modHTMLDocumentation.h"

#include <vector>

#include "app/store/errorlog.h"
#include "app/store/modGenerel.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "platform/core/error.h"
#include "platform/db/db.h"
#include "platform/html/sanitize.h"

namespace modHTMLDocumentation {

namespace {

// The filter with the given bounds; what they cut is logged, naming the text
// and what such a text may hold.
std::string Filtered(std::string_view markup, const html::FilterBounds& bounds, const char* sProcedure,
                     const std::string& sWhat, const char* sHolder, bool* pCut = nullptr) {
    html::FilterCuts cuts;
    std::string out = html::SanitizeDescription(markup, &cuts, bounds);
    if (cuts.Any())
        modMain::LogErrorOnly("modHTMLDocumentation", sProcedure, zv::err::kOverflow,
                              "The text of " + sWhat + " exceeds what " + sHolder + " may hold; left out: " +
                                  cuts.Describe());
    if (pCut) *pCut = cuts.Any();
    return out;
}

}  // namespace

std::string FilterDescription(std::string_view markup, const std::string& sWhat) {
    return Filtered(markup, html::kDescriptionBounds, "FilterDescription", sWhat, "a description");
}

std::string FilterFooter(std::string_view text, bool* pCut) {
    return Filtered(text, html::kFooterBounds, "FilterFooter", "the footer",
                    "a footer (it is written on every page and section)", pCut);
}

std::string FooterBeyondBounds(std::string_view text) {
    html::FilterCuts cuts;
    html::SanitizeDescription(text, &cuts, html::kFooterBounds);
    if (!cuts.Any()) return {};
    const html::FilterBounds& b = html::kFooterBounds;
    const bool markup = text.find('<') != std::string_view::npos;
    std::string holds = std::to_string(b.bytes / 1024) + " KB (" + std::to_string(b.bytes) + " bytes)";
    if (markup)
        holds +=
            " and " + std::to_string(b.tags) + " tags, nested at most " + std::to_string(b.nesting) + " deep";
    std::vector<std::string> over;
    auto add = [&over](unsigned long long n, const char* one, const char* many) {
        if (n > 0) over.push_back(std::to_string(n) + (n == 1 ? one : many));
    };
    add(cuts.bytes, " byte more", " bytes more");
    add(static_cast<unsigned long long>(cuts.tags), " tag more", " tags more");
    add(static_cast<unsigned long long>(cuts.nesting), " tag nested deeper", " tags nested deeper");
    add(static_cast<unsigned long long>(cuts.attributes), " attribute more on one tag",
        " attributes more on one tag");
    return "A footer holds at most " + holds + ". This one has " + modGenerel::ListInWords(over) +
           ": every page and section leaves them out.";
}

std::string GetFooterText(db::Connection& cn, bool bAsHTML, bool* pCut) {
    if (pCut) *pCut = false;
    try {
        std::string sText = modOptions::GetExtendedOption(cn, "DocumentationFooterText");
        if (sText.empty() || !bAsHTML) return sText;
        // The text is the user's own HTML, but it comes from the project
        // file: only what a description may hold goes into the frame.
        const std::string table =
            "<TABLE align=center border=0 cellPadding=0 cellSpacing=0 width=\"100%\" "
            "valign=bottom>\r\n";
        std::string out;
        out += table;
        out += "<tr>\r\n";
        out +=
            "<td style=\"BORDER-RIGHT: gray 1px solid;PADDING-RIGHT: 4px;BORDER-TOP: #f0f0f0 "
            "1px solid;PADDING-LEFT: 4px;BORDER-LEFT: #f0f0f0 1px solid;MARGIN-RIGHT: "
            "0px;BORDER-BOTTOM: gray 1px solid;BACKGROUND-COLOR: #F3F3F3\">\r\n";
        out += table;
        out += "<tr>\r\n";
        out += "<td align=center>" + FilterFooter(sText, pCut) + "</td>\r\n";
        out += "</tr>\r\n";
        out += "</table>\r\n";
        out += "</td>\r\n";
        out += "</tr>\r\n";
        out += "</table>\r\n";
        return out;
    } catch (const std::exception& e) {
        modMain::LogError("modHTMLDocumentation", "GetFooterText", e);
        return {};
    }
}

short GetAnalyzeFileAsType(db::Connection& cn, long lSiteID, const std::string& sExtension) {
    try {
        db::Recordset rs = cn.OpenRecordset("SELECT * FROM [FileExt] WHERE ([SiteID]= ?) AND ([FileExt]=?)",
                                            {lSiteID, modDBFunctions::TrimBlanks(sExtension)});
        short result = 0;
        if (!rs.EOF_()) result = static_cast<short>(rs["AnalyzeAsType"].AsLong());
        rs.Close();
        return result;
    } catch (const std::exception& e) {
        modMain::LogError("modHTMLDocumentation", "GetAnalyzeFileAsType", e);
        return 0;
    }
}

}  // namespace modHTMLDocumentation
