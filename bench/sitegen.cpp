// sitegen N FOLDER [--links K]: writes a synthetic site of about N files into
// FOLDER and prints how many rows of each kind a scan of it must give. With
// --links, every server and HTML page holds K links.
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/sitegenlib.h"
#include "platform/core/systemerror.h"

int main(int argc, char** argv) {
    zv::IgnoreFileSizeSignal();  // a file-size limit fails a write as a full disk does
    int links = -1;
    if (argc == 5 && std::string(argv[3]) == "--links") links = std::atoi(argv[4]);
    if ((argc != 3 && argc != 5) || (argc == 5 && links < 0) || std::atol(argv[1]) <= 0) {
        std::cerr << "usage: sitegen N FOLDER [--links K]\n";
        return 2;
    }
    const char* fixtures = std::getenv("ZV_FIXTURES");
    try {
        zvbench::SiteCounts c =
            zvbench::GenerateSite(std::atol(argv[1]), argv[2], fixtures ? fixtures : ZV_FIXTURES_DIR, links);
        std::cout << zvbench::FormatCounts(c);
    } catch (const std::exception& e) {
        std::cerr << "sitegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
