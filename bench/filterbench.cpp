// filterbench [--runs N]: descriptions made to stall a parser, each through
// the description filter alone, into a page (the filter, then the page's own
// parse of its output and the page serialised, as the page view and the
// website render it), and into a Word document (the filter, then the
// document's conversion). Prints the median time of each over N runs
// (default 5), the input's and the filtered text's size, and what the
// filter's bounds cut. Every figure should stay far below 50 ms. Then the
// footer bombs through the footer's bounds: filtered once per run, and
// what each page and each Word section then costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/html/html.h"
#include "platform/html/sanitize.h"
#include "platform/word/word.h"

using Clock = std::chrono::steady_clock;

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));

    std::string attributes = "<font";
    for (int i = 0; i < 50000; ++i) attributes += " a" + std::to_string(i) + "=\"x\"";
    attributes += ">t</font>";
    std::string text(5 * 1024 * 1024, 'x');
    for (size_t i = 0; i < text.size(); i += 80) text[i] = ' ';
    const std::vector<std::pair<std::string, std::string>> bombs = {
        {"50,000 attributes on one font", attributes},
        {"the same cut to 400 KB", attributes.substr(0, attributes.rfind(" a", 400000)) + ">t</font>"},
        {"100,000 nested elements", Repeat("<div>", 50000) + Repeat("<b>", 50000) + "deep"},
        {"100,000 paragraphs", Repeat("<p>x", 100000)},
        {"100,000 table cells", "<table><tr>" + Repeat("<td>x", 100000) + "</table>"},
        {"100,000 unclosed comments", Repeat("<!--", 100000) + "after"},
        {"5 MB of text in a paragraph", "<p>" + text + "</p>"},
        {"5 MB of plain text", text},
        {"an editor's long description (200 KB)",
         Repeat("<p><font face=\"Arial\" size=\"2\">Some <b>bold</b> and <i>italic</i> text with a "
                "<a href=\"http://example.com/\">link</a>.</font></p>",
                1500)},
    };

    const std::string page = "<html><body><table><tr><td id=\"d\"></td><td>z</td></tr></table></body></html>";
    std::printf("%-40s %10s %10s %10s %10s %10s  %s\n", "description", "in KB", "out KB", "filter ms",
                "page ms", "word ms", "cut");
    for (const auto& [name, in] : bombs) {
        html::FilterCuts cuts;
        std::string out;
        const double filter = MedianMs(runs, [&] { out = html::SanitizeDescription(in, &cuts); });
        const double pageMs = MedianMs(runs, [&] {
            auto doc = html::Document::Parse(page);
            doc->FindById("d").SetInnerHtml(html::SanitizeDescription(in));
            (void)doc->Serialize().size();
        });
        const double wordMs = MedianMs(runs, [&] {
            word::Document doc;
            doc.Selection().InsertHtml(html::SanitizeDescription(in));
        });
        std::printf("%-40s %10.0f %10.0f %10.1f %10.1f %10.1f  %s\n", name.c_str(), in.size() / 1024.0,
                    out.size() / 1024.0, filter, pageMs, wordMs, cuts.Any() ? cuts.Describe().c_str() : "-");
    }

    // The footer is written into every page and every section: its bounds
    // are the footer's, and only its insertion is paid per page.
    const std::vector<std::pair<std::string, std::string>> footers = {
        {"5 MB of text", text},
        {"lists nested 20,000 deep", Repeat("<ul><li>", 20000) + "deep" + Repeat("</li></ul>", 20000)},
    };
    std::printf("\n%-40s %10s %10s %10s %10s %10s  %s\n", "footer", "in KB", "out KB", "filter ms",
                "page ms", "section ms", "cut");
    for (const auto& [name, in] : footers) {
        html::FilterCuts cuts;
        std::string out;
        const double filter =
            MedianMs(runs, [&] { out = html::SanitizeDescription(in, &cuts, html::kFooterBounds); });
        const double pageMs = MedianMs(runs, [&] {
            auto doc = html::Document::Parse(page);
            doc->FindById("d").AppendHtml(out);
            (void)doc->Serialize().size();
        });
        const double wordMs = MedianMs(runs, [&] {
            word::Document doc;
            doc.Selection().InsertHtml(out);
        });
        std::printf("%-40s %10.0f %10.1f %10.1f %10.2f %10.2f  %s\n", name.c_str(), in.size() / 1024.0,
                    out.size() / 1024.0, filter, pageMs, wordMs, cuts.Any() ? cuts.Describe().c_str() : "-");
    }
    return 0;
}
