/*
 * Runs a shell command as a child process and exchanges text lines with it over two pipes. A
 * successful start comes first; then send writes whole lines, and readLine gathers raw bytes in
 * pending and hands them out line by line. quit, kill and ending finish in reap, which closes both
 * pipes, collects the exit status and resets pid. A descriptor of -1 means closed and a pid of -1
 * means no process.
 */
#include "tuning/UciEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "search/Search.h"

extern char** environ;

namespace qev {

namespace {

constexpr int StopCheckMilliseconds = 100;
constexpr int QuitMilliseconds = 1000;

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

UciEngine::UciEngine(std::string command) : command_(std::move(command)) {}

UciEngine::~UciEngine() { kill(); }

bool UciEngine::start(std::string& error) {
    // A write to an engine that has died must fail, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    int toEngine[2], fromEngine[2];
    // Close-on-exec, so no engine holds another's pipe open.
    if (pipe2(toEngine, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromEngine, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(toEngine[0]);
        close(toEngine[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so the engine keeps these two while
    // the original pipe ends vanish at its exec.
    posix_spawn_file_actions_adddup2(&actions, toEngine[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromEngine[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: a signal ends whatever the shell started, and a Ctrl-C at the
    // terminal reaches this process alone, which then stops the engines itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child the leader of a new group numbered like its pid, which is why reap
    // can signal the group as -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
    const int failed =
        posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The engine's ends are closed here too: while this process held the write end of fromEngine,
    // readLine would never see the end of the output.
    close(toEngine[0]);
    close(fromEngine[1]);
    input = toEngine[1];
    output = fromEngine[0];
    // posix_spawn returns its error number instead of setting errno, so the message is made from
    // failed.
    if (failed != 0) {
        pid = -1;
        closeFd(input);
        closeFd(output);
        error = std::string("cannot run /bin/sh: ") + std::strerror(failed);
        return false;
    }
    return true;
}

bool UciEngine::send(std::string_view line) {
    if (input < 0) return false;
    std::string text(line);
    text += '\n';
    std::size_t sent = 0;
    // A pipe may take only part of the text, so the rest is offered again from sent onward.
    while (sent < text.size()) {
        const ssize_t wrote = write(input, text.data() + sent, text.size() - sent);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

UciEngine::Read UciEngine::readLine(std::string& line, int timeoutMs, const std::function<bool()>& stopped) {
    const std::int64_t deadline = nowMilliseconds() + timeoutMs;
    for (;;) {
        // Lines already gathered go out before the end, stop and time checks, so what an engine
        // wrote before ending is still delivered. With "uciok\r\nread" pending, the caller gets
        // "uciok" and "read" waits for its newline.
        if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
            line.assign(pending, 0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending.erase(0, end + 1);
            return Read::Line;
        }
        if (output < 0) return Read::Ended;
        if (stopped && stopped()) return Read::Stopped;
        const std::int64_t left = deadline - nowMilliseconds();
        if (left <= 0) return Read::TimedOut;
        pollfd ready{output, POLLIN, 0};
        // Waiting in slices lets stopped be asked again: with 250 ms left and a silent engine, the
        // polls last about 100, 100 and 50 ms.
        const int got = poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left, StopCheckMilliseconds)));
        if (got <= 0) continue;  // a signal or a slice gone by: checked again above
        char buffer[4096];
        const ssize_t count = read(output, buffer, sizeof buffer);
        // A closed output is not reported here; the next pass first looks for a complete line and
        // then returns Ended.
        if (count > 0) pending.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR) closeFd(output);
    }
}

void UciEngine::quit() {
    if (pid <= 0) return;
    send("quit");
    reap(QuitMilliseconds);
}

void UciEngine::kill() {
    if (pid > 0) reap(0);
}

std::string UciEngine::ending() {
    // Its output has ended, so it is ending too; one that keeps running is killed.
    if (pid > 0) reap(QuitMilliseconds);
    if (!reaped) return "not started";
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "ended";
}

// Needs pid > 0, which the callers check: with -1, waitpid would wait for any child. A grace of 0
// still looks once, so an engine that has already ended keeps its own exit status.
void UciEngine::reap(int graceMs) {
    closeFd(input);
    closeFd(output);
    const std::int64_t deadline = nowMilliseconds() + graceMs;
    pid_t ended = 0;
    for (;;) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended < 0 && errno == EINTR) continue;
        if (ended != 0 || nowMilliseconds() >= deadline) break;
        usleep(10000);
    }
    if (ended == 0) {
        // The group is signalled before the reaping, while its number cannot belong to anyone else.
        ::kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // From here ending can read status, and a later quit or kill does nothing.
    reaped = true;
    pid = -1;
}

}  // namespace qev
