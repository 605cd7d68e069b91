// sitegen N FOLDER [--links K] [--pictures P]: writes a synthetic site of
// about N files into FOLDER and prints how many rows of each kind a scan of
// it must give. With --links, every server and HTML page holds K links; with
// --pictures, P more files are GIF and JPEG pictures of many sizes that the
// pages show.
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/sitegenlib.h"
#include "platform/core/systemerror.h"

int main(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write as a full disk does
    int links = -1;
    long pictures = 0;
    bool ok = argc >= 3 && argc % 2 == 1 && std::atol(argv[1]) > 0;
    for (int i = 3; ok && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--links")
            ok = (links = std::atoi(argv[i + 1])) >= 0;
        else if (option == "--pictures")
            ok = (pictures = std::atol(argv[i + 1])) >= 0;
        else
            ok = false;
    }
    if (!ok) {
        std::cerr << "usage: sitegen N FOLDER [--links K] [--pictures P]\n";
        return 2;
    }
    const char* fixtures = std::getenv("ZV_FIXTURES");
    try {
        zvbench::SiteCounts c = zvbench::GenerateSite(std::atol(argv[1]), argv[2],
                                                      fixtures ? fixtures : ZV_FIXTURES_DIR, links, pictures);
        std::cout << zvbench::FormatCounts(c);
    } catch (const std::exception& e) {
        std::cerr << "sitegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
