#pragma once
// Another program run by a test: started with a pipe to its standard input
// and one from its standard output and error, so the test can read what it says, keep
// it running while it holds something, and end it by closing its input or by
// killing it. No shell is involved.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zvtest {

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~ChildProcess() {
        CloseInput();
        Wait();
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // One line of its output, without the line end ("" once it ends).
    std::string ReadLine() {
        std::string line;
        char c;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Everything it writes until it ends.
    std::string ReadAll() {
        std::string all;
        char buf[4096];
        for (ssize_t n; out_ >= 0 && (n = ::read(out_, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
        return all;
    }
    // Writes one line to its standard input.
    bool WriteLine(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (in_ >= 0 && done < text.size()) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return done == text.size();
    }
    void CloseInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    // Its exit status (as waitpid gives it), once it has ended.
    int Wait() {
        if (pid_ > 0) {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            pid_ = 0;
        }
        return status_;
    }
    // Its exit code, -1 when it did not exit normally.
    int ExitCode() {
        const int s = Wait();
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = -1;
};

}  // namespace zvtest
