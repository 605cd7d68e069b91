// A second program that finds the last project through the registry, opens it
// and writes what it sees to the file named by its argument. Its own file
// name differs from the program's, as a renamed binary's would.
#include <cstdio>
#include <fstream>

#include "app/scanner/carryover/carryover.h"
#include "app/store/errorlog.h"
#include "app/store/modHTMLDocumentation.h"
#include "app/store/modOptions.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "platform/db/db.h"
#include "systools/zvregistry.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream out(argv[1]);
    try {
        ZVRegistry reg;
        const std::string project =
            reg.GetSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Quillmark\\", "Last Project", "").String();
        const std::string path =
            reg.GetSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zorvik\\Quillmark\\" + project, "data", "")
                .String();
        out << "project=" << project << "\n";
        const bool valid =
            modDBFunctions::IsThisAValidProjectDatabase(path, modFileAnalysis::RescanPairing());
        out << "valid=" << valid << "\n";
        // Opened as the program opens it: a valid file becomes the project.
        store::Project opened;
        if (valid) opened = store::Project(path, 0);
        out << "current=" << (opened.DatabasePath() == path) << "\n";
        out << "ShowHelpPane=" << modOptions::GetOption(opened, "ShowHelpPane") << "\n";
        db::Connection cn;
        opened.Open(cn);
        out << "footer=" << modHTMLDocumentation::GetFooterText(cn, false) << "\n";
    } catch (const std::exception& e) {
        out << "error=" << e.what() << "\n";
        return 1;
    }
    return 0;
}
