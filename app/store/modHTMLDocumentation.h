#pragma once
// The parts of the documentation writers that read the project database: the
// footer text and the file type of an extension.
#include <string>
#include <string_view>

namespace db {
class Connection;
}

namespace modHTMLDocumentation {

// A description or the footer through the one filter every output uses
// (html::SanitizeDescription). What the filter's bounds cut is logged
// without a box, naming `sWhat` ("FileStructure 12", "the footer"). Safe
// from any thread.
std::string FilterDescription(std::string_view markup, const std::string& sWhat);

// The footer through the same filter with the footer's tighter bounds
// (html::kFooterBounds); what they cut is logged without a box. A run
// filters it once and writes the result on every page or section, and
// counts a cut footer (pCut set true) among what it could not write whole.
std::string FilterFooter(std::string_view text, bool* pCut = nullptr);

// The sentence that tells what a footer may hold, and what the footer
// `text` holds beyond it: "" when it is within the bounds. The tags and
// their nesting are named when the text holds markup. For the Options box,
// as the user types; nothing is logged.
std::string FooterBeyondBounds(std::string_view text);

// The option "DocumentationFooterText" of the project open on `cn`: as stored when bAsHTML is false, or
// filtered (FilterFooter) and centred in a full-width table (lines ending in
// CR LF) when it is true. The empty text stays empty in both forms. Failures
// are logged; "" comes back. pCut: as FilterFooter's.
std::string GetFooterText(db::Connection& cn, bool bAsHTML, bool* pCut = nullptr);

// The file-type code (-1 to 4) kept for the extension in the scan; 0 when
// there is none or on a failure (logged). The connection stays open.
short GetAnalyzeFileAsType(db::Connection& cn, long lSiteID, const std::string& sExtension);

}  // namespace modHTMLDocumentation
