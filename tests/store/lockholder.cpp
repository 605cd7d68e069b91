// The other program of the one-writer tests: it takes the lock of the project
// file named by its argument, says on standard output whether it holds it
// ("held", or the status and the reason), and keeps it until its standard
// input ends (or it is killed). Given "--hand-to-child" after the file, it
// starts a process of its own that keeps the lock through the descriptors
// it inherits, says "held PID" with that process's id, and ends at once:
// the lock outlives the process that took it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/store/projectfile/projectlock.h"

int main(int argc, char** argv) {
    const bool handOn = argc == 3 && std::string(argv[2]) == "--hand-to-child";
    if (argc != 2 && !handOn) return 2;
    const store::ProjectLock lock = store::ProjectLock::Take(argv[1]);
    if (handOn && lock.Held()) {
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            char c;
            while (::read(0, &c, 1) > 0) {
            }
            ::_exit(0);
        }
        std::printf("held %ld\n", static_cast<long>(child));
        std::fflush(stdout);
        ::_exit(0);  // the lock stays with the child's descriptors
    }
    const std::string line = lock.Held() ? std::string("held\n") : "refused " + lock.Problem() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return lock.Held() ? 0 : 1;
}
