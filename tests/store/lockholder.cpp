// The other program of the one-writer tests: it takes the lock of the project
// file named by its argument, says on standard output whether it holds it
// ("held", or the status and the reason), and keeps it until its standard
// input ends (or it is killed).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/store/projectfile/projectlock.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const store::ProjectLock lock = store::ProjectLock::Take(argv[1]);
    const std::string line = lock.Held() ? std::string("held\n") : "refused " + lock.Problem() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return lock.Held() ? 0 : 1;
}
