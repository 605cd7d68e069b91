// zv_webfixture_site OUT: writes the fixture site into OUT/site, scans it
// into a project in OUT/doc and documents it with the program's own run.
// Its descriptions and footer are those of a crafted project file: each
// tries to run script, load a remote base or break the page around it, and
// ends in a marker word the browser test looks for in its place. A
// description shows pictures from inside and outside the site, and the
// picture row's stored path leads outside it. Files and their three
// procedures are described by one unbroken word of 300 KB (of Latin and of
// Cyrillic letters), and by the same letters as ordinary words; a file, a
// procedure and the site by pictures wider than a window.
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
#include "tests/support/testsupport.h"
#include "tests/website/fixturesite.h"

namespace {

bool Put(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// "latinword" -> "Latinword": the page's procedures are named after it.
std::string Capitalised(std::string name) {
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

}  // namespace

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
    // Pages whose descriptions hold one word of 300 KB, in Latin and in
    // Cyrillic letters, and pages of the same letters as ordinary words:
    // what the long words' pages are measured against, on whatever machine
    // runs the test. Each file has three procedures.
    for (const char* name : {"latinword", "latinwords", "cyrillicword", "cyrillicwords"}) {
        std::string page = "<%\n";
        for (int i = 1; i <= 3; ++i) page += "Sub " + Capitalised(name) + std::to_string(i) + "()\nEnd Sub\n";
        if (!Put(site + name + ".asp", page + "%>\n")) return 1;
    }
    // Pictures wider than a window, and a page whose descriptions and whose
    // procedure's short description (in the page's list) show them.
    if (!Put(site + "images/wide800.gif", zvtest::WholeGif(800, 40)) ||
        !Put(site + "images/wide2000.gif", zvtest::WholeGif(2000, 50)) ||
        !Put(site + "pictures.asp", "<%\nSub Pictured()\nEnd Sub\n%>\n"))
        return 1;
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
    cn.Execute("UPDATE [Sites] SET [Description]=? WHERE [PKID]=?",
               {crafted("SITEMARK") + "<img src=\"images/wide2000.gif\">", id});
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
    // One word of 300 KB of each: capital A's (what base64 of zero bytes
    // gives) and Cyrillic letters in a fixed pseudo-random order; each ends
    // in a marker. The ordinary words are the same letters, eight a word.
    std::string latin(300000, 'A'), latins, cyrillic, cyrillics;
    for (std::size_t at = 0; at < latin.size(); at += 8) latins += latin.substr(at, 8) + ' ';
    for (unsigned long x = 1, n = 1; cyrillic.size() < 300 * 1024; x = x * 1103515245 + 12345, ++n) {
        const unsigned letter = 0x430 + static_cast<unsigned>((x >> 16) % 32);
        const char bytes[] = {static_cast<char>(0xC0 | (letter >> 6)), static_cast<char>(0x80 | (letter & 0x3F))};
        cyrillic.append(bytes, 2);
        cyrillics.append(bytes, 2);
        if (n % 8 == 0) cyrillics += ' ';
    }
    // A file and its three procedures, each of both texts.
    const auto describe = [&](const std::string& file, const std::string& text) {
        cn.Execute(
            "UPDATE [FileStructure] SET [ShortDescription]=?, [Description]=? WHERE [SiteID]=? AND "
            "[FileName]=?",
            {text + "WORDMARK", text + "WORDMARK", id, file + ".asp"});
        const std::string procedure = Capitalised(file);
        cn.Execute(
            "UPDATE [FileProcedures] SET [ShortDescription]=?, [Description]=? WHERE [SiteID]=? AND "
            "[ProcedureName] IN (?, ?, ?)",
            {text + "WORDMARK", text + "WORDMARK", id, procedure + "1", procedure + "2", procedure + "3"});
    };
    describe("latinword", latin);
    describe("latinwords", latins);
    describe("cyrillicword", cyrillic);
    describe("cyrillicwords", cyrillics);
    // The wide pictures: as they are, and with a size of their own that
    // keeps their shape or is no wider than the window.
    cn.Execute(
        "UPDATE [FileStructure] SET [ShortDescription]=?, [Description]=? WHERE [SiteID]=? AND "
        "[FileName]='pictures.asp'",
        {"<img src=\"images/wide2000.gif\">",
         "<p><img src=\"images/wide800.gif\"></p><p><img src=\"images/wide2000.gif\" width=\"2000\" "
         "height=\"50\"></p><p><img src=\"images/wide800.gif\" width=\"400\"></p>",
         id});
    cn.Execute(
        "UPDATE [FileProcedures] SET [ShortDescription]=? WHERE [SiteID]=? AND [ProcedureName]='Pictured'",
        {"<img src=\"images/wide800.gif\"> <img src=\"images/wide2000.gif\">", id});
    store::NullProgress progress;
    const website::RunResult r = website::DocumentSite(cn, id, doc, progress);
    std::printf("%s\n%d\n", r.sStartPage.c_str(), r.nErrors);
    return r.bWrote ? 0 : 1;
}
