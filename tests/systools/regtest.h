#pragma once
// Shared setup of the system tools tests: every test points the registry
// store at a folder of its own, since tests run in parallel, and checks the
// errors it expects through Raised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/core/error.h"
#include "tests/support/testsupport.h"

namespace zvtest {

class RegistryDir {
public:
    RegistryDir() { ::setenv("ZV_REGISTRY_DIR", dir.Path().c_str(), 1); }
    ~RegistryDir() { ::unsetenv("ZV_REGISTRY_DIR"); }
    const std::string& Path() const { return dir.Path(); }
    TempDir dir;
};

// Runs `f` and returns the zv::Error it raises; fails the test when it raises none.
inline zv::Error Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error was raised";
    return zv::Error(0, "");
}

}  // namespace zvtest
