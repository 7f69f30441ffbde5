/*
 * Starts a program with pipes on its standard input and output and talks to it line by line. The
 * constructor forks the child, send writes to one pipe, and awaitLine gathers what comes from the
 * other in a buffer that outlives the call. finish reaps the child, and the destructor kills and
 * reaps one that finish has not.
 */
#include "support/Dialogue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace qev::testing {

namespace {

// Steady time, so that a change of the system clock cannot move a deadline.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Dialogue::Dialogue(const std::string& binary, const std::string& directory, const std::vector<std::string>& arguments) {
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must not hold the write end of its own input, or closing the parent's end
        // would never give it end of file.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        if (chdir(directory.c_str()) != 0) _exit(127);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
    // A program that has gone must fail the test's next send, not kill the test.
    signal(SIGPIPE, SIG_IGN);
}

Dialogue::~Dialogue() {
    close(input);
    close(output);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

void Dialogue::send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size())) << line;
}

std::string Dialogue::awaitLine(const std::string& prefix, int timeoutMilliseconds) {
    const std::int64_t deadline = nowMs() + timeoutMilliseconds;
    for (;;) {
        // Only whole lines count; an unfinished one stays buffered. With "a\nok 1\nb" and prefix
        // "ok", the call returns "a\nok 1\n" and keeps "b". Without a match nothing is erased,
        // even on a timeout.
        for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
            if (received.compare(start, prefix.size(), prefix) == 0) {
                std::string text = received.substr(0, end + 1);
                received.erase(0, end + 1);
                return text;
            }
        }
        const std::int64_t left = deadline - nowMs();
        pollfd ready{output, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return "";
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0) return "";
        received.append(buffer, static_cast<std::size_t>(got));
    }
}

void Dialogue::interrupt() { kill(child, SIGINT); }

int Dialogue::finish(int timeoutMilliseconds) {
    const std::int64_t deadline = nowMs() + timeoutMilliseconds;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (nowMs() >= deadline) return -1;  // the destructor kills it
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Already reaped, so the destructor must not signal a process id the system may have reused.
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qev::testing
