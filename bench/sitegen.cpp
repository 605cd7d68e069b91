// sitegen N FOLDER: writes a synthetic site of about N files into FOLDER and
// prints how many rows of each kind a scan of it must give.
#include <cstdlib>
#include <iostream>

#include "bench/sitegenlib.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atol(argv[1]) <= 0) {
        std::cerr << "usage: sitegen N FOLDER\n";
        return 2;
    }
    const char* fixtures = std::getenv("ZV_FIXTURES");
    try {
        zvbench::SiteCounts c = zvbench::GenerateSite(std::atol(argv[1]), argv[2], fixtures ? fixtures : ZV_FIXTURES_DIR);
        std::cout << zvbench::FormatCounts(c);
    } catch (const std::exception& e) {
        std::cerr << "sitegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
