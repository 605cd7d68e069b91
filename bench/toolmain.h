#pragma once
// The main of a benchmark or tool: a failure, a damaged project among them,
// is said in words on standard error and ends the run with code 1, never as
// an uncaught exception.
#include <cstdio>
#include <exception>

namespace zvbench {

inline int RunTool(const char* sName, int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", sName, e.what());
        return 1;
    }
}

}  // namespace zvbench
