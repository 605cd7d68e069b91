#include "app/scanner/elementwriter.h"

#include "app/store/modMain.h"

namespace modFileAnalysis {

ElementWriter::ElementWriter(db::Connection& cn)
    : cn_(cn),
      include_(cn.Prepare("INSERT INTO [FileIncludes] ([SiteID], [tblFileStructureID], [RelationalURL]) "
                          "VALUES (?, ?, ?)")),
      lines_(cn.Prepare("UPDATE [FileStructure] SET [NumberOfLines]=? WHERE ([PKID]=?)")),
      procedure_(cn.Prepare("INSERT INTO [FileProcedures] ([SiteID], [tblFileStructureID], [ProcedureName], "
                            "[ProcedureLanguage], [Description], [ProcedureType]) VALUES (?, ?, ?, 'Unknown', '', ?)")),
      param_(cn.Prepare("INSERT INTO [FileProcedureParams] ([SiteID], [tblFileProceduresID], [ParameterName], "
                        "[Description]) VALUES (?, ?, ?, '')")),
      redirect_(cn.Prepare("INSERT INTO [FileRedirects] ([SiteID], [tblFileStructureID], [RedirectParams], "
                           "[RelationalURL]) VALUES (?, ?, ?, ?)")),
      post_(cn.Prepare("INSERT INTO [FilePosts] ([SiteID], [tblFileStructureID], [RelationalURL], "
                       "[PostParams], [FormName], [FormID], [FormMethod] ) VALUES (?, ?, ?, ?, ?, ?, ?)")),
      href_(cn.Prepare("INSERT INTO [FileHRefs] ([SiteID], [tblFileStructureID], [HRef], "
                       "[HRefParams], [HRefType], [HRefProcedureID] ) VALUES (?, ?, ?, ?, ?, 0)")),
      image_(cn.Prepare("UPDATE [FileStructure] SET [ImagePixelsX]=?, [ImagePixelsY]=? WHERE ([PKID]=?)")) {}

void ElementWriter::WriteIncludes(long site, long file, const std::vector<IncludeElement>& v) {
    for (const auto& e : v) include_.Execute({site, file, e.path});
}

void ElementWriter::WriteNumberOfLines(long file, long lines) {
    lines_.Execute({static_cast<double>(lines), file});
}

void ElementWriter::WriteProcedures(long site, long file, const std::vector<ProcedureElement>& v) {
    for (const auto& p : v) {
        procedure_.Execute({site, file, p.name, p.isFunction ? "Function" : "Sub"});
        const long id = static_cast<long>(cn_.LastInsertId());
        for (const auto& param : p.params) param_.Execute({site, id, param});
    }
}

void ElementWriter::WriteRedirects(long site, long file, const std::vector<RedirectElement>& v) {
    for (const auto& r : v) redirect_.Execute({site, file, r.params, r.target});
}

void ElementWriter::WritePosts(long site, long file, const std::vector<PostElement>& v) {
    for (const auto& p : v) post_.Execute({site, file, p.action, p.params, p.name, p.id, p.method});
}

void ElementWriter::WriteHRefs(long site, long file, const std::vector<HRefElement>& v) {
    for (const auto& h : v) href_.Execute({site, file, h.href, h.params, h.type});
}

void ElementWriter::WriteImageSize(long file, long w, long h) { image_.Execute({w, h, file}); }

void ElementWriter::WritePage(long site, long file, const std::string& path, const PageElements& el) {
    auto guarded = [&](const char* analyser, auto&& write) {
        try {
            write();
        } catch (const std::exception& e) {
            modMain::LogError("modFileAnalysis", std::string(analyser) + " (" + path + ")",
                              zv::ErrorNumber(e), zv::ErrorDescription(e));
        }
    };
    guarded("CheckForIncludeFiles", [&] {
        WriteIncludes(site, file, el.includes);
        WriteNumberOfLines(file, el.numberOfLines);
    });
    guarded("CheckForProcedures", [&] { WriteProcedures(site, file, el.procedures); });
    guarded("CheckForRedirects", [&] { WriteRedirects(site, file, el.redirects); });
    guarded("CheckForPosts", [&] { WritePosts(site, file, el.posts); });
    guarded("CheckForHRefs", [&] { WriteHRefs(site, file, el.hrefs); });
}

}  // namespace modFileAnalysis
