// zv_webfixture_site OUT: writes the fixture site into OUT/site, scans it
// into a project in OUT/doc and documents it with the program's own run.
// Its descriptions and footer are those of a crafted project file: each
// tries to run script, load a remote base or break the page around it, and
// ends in a marker word the browser test looks for in its place. A
// description shows pictures from inside and outside the site, and the
// picture row's stored path leads outside it. A file and its three
// procedures are described by one unbroken word of 300 KB.
// Prints the start page. The browser test browses what it wrote.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/store/errorlog.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/website/website.h"
#include "platform/core/messages.h"
#include "platform/db/db.h"
#include "tests/website/fixturesite.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv_webfixture_site OUT\n");
        return 2;
    }
    const std::string out = std::filesystem::absolute(argv[1]).string() + "/";
    ::setenv("ZV_REGISTRY_DIR", (out + "registry").c_str(), 1);
    std::filesystem::create_directories(out + "registry");
    // The error log too stays with the test, not beside the program.
    ::setenv("ZV_LOG_DIR", (out + "log").c_str(), 1);
    std::filesystem::create_directories(out + "log");
    const std::string site = out + "site/", doc = out + "doc/";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(doc);
    webtest::WriteSite(site);
    webtest::WriteOddNames(site);
    std::FILE* wordy = std::fopen((site + "longword.asp").c_str(), "wb");
    if (!wordy) return 1;
    std::fputs("<%\nSub Wordy()\nEnd Sub\nSub Wordier()\nEnd Sub\nSub Wordiest()\nEnd Sub\n%>\n", wordy);
    std::fclose(wordy);
    // The same shape with the same letters as ordinary words: what the long
    // word's page is measured against, on whatever machine runs the test.
    std::FILE* plain = std::fopen((site + "ordinarywords.asp").c_str(), "wb");
    if (!plain) return 1;
    std::fputs("<%\nSub Plain()\nEnd Sub\nSub Plainer()\nEnd Sub\nSub Plainest()\nEnd Sub\n%>\n", plain);
    std::fclose(plain);
    const store::Project project = webtest::ScanSite(site, doc);
    const long id = project.SiteID();
    if (id == 0) return 1;
    const auto crafted = [](const std::string& marker) {
        return "<script>document.title='zvran'</script>"
               "<img src=\"data:image/png;base64,AAAA\" onerror=\"document.title='zvran'\">"
               "<svg onload=\"document.title='zvran'\"></svg>"
               "<iframe src=\"javascript:parent.document.title='zvran'\"></iframe>"
               "<a href=\"javascript:document.title='zvran'\">click me</a>"
               "<a href=\"JaVa&#x09;script:document.title='zvran'\">me too</a>"
               "<base href=\"http://evil.example/\">"
               "<meta http-equiv=\"refresh\" content=\"1;url=http://evil.example/\">"
               "<p style=\"position:fixed;top:0\" onmouseover=\"document.title='zvran'\"><b>kept</b> "
               "</td></tr></table></div></dd></dl>" +
               marker;
    };
    modOptions::SetExtendedOption(project, "DocumentationFooterText",
                                  "Written by <b>\"us\"</b>, it's ours" + crafted("FOOTERMARK"));
    db::Connection cn;
    project.Open(cn);
    cn.Execute("UPDATE [Sites] SET [Description]=? WHERE [PKID]=?", {crafted("SITEMARK"), id});
    cn.Execute(
        "UPDATE [FileStructure] SET [ShortDescription]=?, [Description]=? WHERE [SiteID]=? AND "
        "[FileName]='default.asp'",
        {crafted("SHORTMARK"), crafted("FULLMARK"), id});
    cn.Execute(
        "UPDATE [FileProcedures] SET [ShortDescription]=? WHERE [SiteID]=? AND [ProcedureName]='ShowCart'",
        {crafted("PROCMARK"), id});
    // A table in a description, with spans and a header cell, then an
    // attempt to close the page's own table around it.
    cn.Execute(
        "UPDATE [FileStructure] SET [ShortDescription]=? WHERE [SiteID]=? AND [FileName]='windows.asp'",
        {std::string("<table border=\"1\"><tr><th colspan=\"2\">TABLEHEAD</th></tr><tr><td>TABLECELL1</td>"
                     "<td rowspan=\"2\">TABLECELL2</td></tr><tr><td>TABLECELL3</td></tr></table>"
                     "</td></tr></table>TABLEMARK"),
         id});
    // Pictures a description shows: the site's own (relative and from the
    // site's root) and a file outside the site (by "..", and by its full
    // path); a picture row whose stored path leads outside the site.
    std::filesystem::create_directories(out + "secret");
    std::filesystem::copy_file(site + "images/logo.gif", out + "secret/secret.gif",
                               std::filesystem::copy_options::overwrite_existing);
    cn.Execute(
        "UPDATE [FileStructure] SET [Description]=? WHERE [SiteID]=? AND [FileName]='windows.asp'",
        {"<p>PICTUREMARK <img src=\"images/logo.gif\" alt=\"INSIDE1\"> <img src=\"/images/logo.gif\" "
         "alt=\"INSIDE2\"> <img src=\"../secret/secret.gif\" alt=\"OUTSIDE1\"> <img src=\"" +
             out + "secret/secret.gif\" alt=\"OUTSIDE2\"></p>",
         id});
    cn.Execute("UPDATE [FileStructure] SET [FullURL]=? WHERE [SiteID]=? AND [FileName]='logo.gif'",
               {site + "images/../../secret/secret.gif", id});
    // One word of 300 KB: Cyrillic letters in a fixed pseudo-random order,
    // the kind a browser lays out slowest as one word; it ends in a marker.
    std::string word, words;
    for (unsigned long x = 1, n = 1; word.size() < 300 * 1024; x = x * 1103515245 + 12345, ++n) {
        const unsigned letter = 0x430 + static_cast<unsigned>((x >> 16) % 32);
        const char bytes[] = {static_cast<char>(0xC0 | (letter >> 6)), static_cast<char>(0x80 | (letter & 0x3F))};
        word.append(bytes, 2);
        words.append(bytes, 2);
        if (n % 8 == 0) words += ' ';
    }
    word += "WORDMARK";
    words += "WORDMARK";
    // A file and its three procedures, each of both texts.
    const auto describe = [&](const char* file, const char* procedures, const std::string& text) {
        cn.Execute(
            "UPDATE [FileStructure] SET [ShortDescription]=?, [Description]=? WHERE [SiteID]=? AND "
            "[FileName]=?",
            {text, text, id, file});
        cn.Execute(std::string("UPDATE [FileProcedures] SET [ShortDescription]=?, [Description]=? WHERE "
                               "[SiteID]=? AND [ProcedureName] IN ") +
                       procedures,
                   {text, text, id});
    };
    describe("longword.asp", "('Wordy', 'Wordier', 'Wordiest')", word);
    describe("ordinarywords.asp", "('Plain', 'Plainer', 'Plainest')", words);
    store::NullProgress progress;
    const website::RunResult r = website::DocumentSite(cn, id, doc, progress);
    std::printf("%s\n%d\n", r.sStartPage.c_str(), r.nErrors);
    return r.bWrote ? 0 : 1;
}
