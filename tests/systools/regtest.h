#pragma once
// Every test points the registry store at a folder of its own, since tests
// run in parallel.
#include <cstdlib>
#include <string>

#include "tests/support/testsupport.h"

namespace zvtest {

class RegistryDir {
public:
    RegistryDir() { ::setenv("ZV_REGISTRY_DIR", dir.Path().c_str(), 1); }
    ~RegistryDir() { ::unsetenv("ZV_REGISTRY_DIR"); }
    const std::string& Path() const { return dir.Path(); }
    TempDir dir;
};

}  // namespace zvtest
