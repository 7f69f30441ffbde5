/*
 * Runs programs for tests in two ways that share execute, waitOrKill and markTimedOut. runProcess
 * blocks: input and standard error go through files in a TempDirectory, standard output through a
 * pipe that drain empties before the child is waited for. RunningProcess returns at once, with its
 * child's streams on files and /dev/null, and finish later reaps the child and reads the files. A
 * wait is bounded by a steady-clock deadline, and a child that passes it is killed and reaped.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qev::testing {

TempDirectory::TempDirectory() {
    // mkdtemp writes the chosen name over the six X's, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "qev-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    // With an error code, remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, never below 0.
int millisecondsLeft(Clock::time_point deadline) {
    // The cast cuts off fractions, so less than a whole millisecond left counts as 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads fd to its end, or until deadline; false when the deadline came first.
bool drain(int fd, Clock::time_point deadline, std::string& text) {
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int left = millisecondsLeft(deadline);
        if (left == 0) return false;
        const int polled = poll(&ready, 1, left);
        // A signal only cuts the wait short; the time left is taken anew from the deadline, so
        // retries do not lengthen it.
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // read gives 0 once no process holds the write end; an error ends the reading in the same
        // way.
        if (got <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Waits for child until deadline, then kills it; the wait status, or -1 when it had to be killed.
int waitOrKill(pid_t child, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0) return -1;
        if (millisecondsLeft(deadline) == 0) {
            kill(child, SIGKILL);
            // Collects the killed child, so that no zombie stays.
            waitpid(child, nullptr, 0);
            return -1;
        }
        usleep(10000);
    }
}

// What a test reports when a program outlives its time: a hang fails fast and says so.
void markTimedOut(ProcessResult& result) {
    result.exitStatus = -1;
    result.errors += "\n[killed: still running after " + std::to_string(ProcessTimeoutSeconds) + " s]\n";
}

}  // namespace

namespace {

// In a forked child: replaces it with the program, or ends it with 127.
[[noreturn]] void execute(const std::string& binary, const std::vector<std::string>& args) {
    // argv[0] is the program's path and a null pointer ends the list, as execv demands. execv asks
    // for char* but does not write to the strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // _exit skips the exit handlers and buffered streams that the child copied from the test
    // process; exit would run and flush them a second time.
    _exit(127);
}

}  // namespace

ProcessResult runProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& input,
                         const std::string& directory) {
    // Input goes through a file, so a child that stops reading early cannot block us.
    TempDirectory scratch;
    const std::string inputPath = scratch.file("stdin");
    const std::string errorPath = scratch.file("stderr");
    std::ofstream(inputPath, std::ios::binary) << input;

    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Both files are opened before chdir, so a relative path still starts from the parent's
        // directory.
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || (!directory.empty() && chdir(directory.c_str()) != 0)) _exit(127);
        dup2(in, 0);
        dup2(pipeFds[1], 1);
        dup2(err, 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execute(binary, args);
    }
    // While the parent held this end, drain could not see the end of the output.
    close(pipeFds[1]);
    const auto deadline = Clock::now() + std::chrono::seconds(ProcessTimeoutSeconds);
    ProcessResult result;
    const bool ended = drain(pipeFds[0], deadline, result.output);
    close(pipeFds[0]);
    // When drain ran out of time the deadline is now: a child still running is killed after a
    // single look, without a second wait.
    const int status = waitOrKill(child, ended ? deadline : Clock::now());
    result.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readFile(errorPath);
    if (status < 0) markTimedOut(result);
    return result;
}

}  // namespace qev::testing

namespace qev::testing {

// Output goes to files, so the child can write while the test does other work; a pipe that nobody
// reads would fill and stall it.
RunningProcess::RunningProcess(const std::string& binary, const std::vector<std::string>& args,
                               const std::string& directory) {
    const std::string outputPath = scratch_.file("stdout");
    const std::string errorPath = scratch_.file("stderr");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execute(binary, args);
    }
    pid_ = child;
}

RunningProcess::~RunningProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void RunningProcess::signal(int number) {
    // A pid of -1 would make kill signal all processes it may reach, so the guard matters for
    // calls after finish.
    if (pid_ > 0) kill(pid_, number);
}

ProcessResult RunningProcess::finish() {
    ProcessResult result;
    // A second finish finds pid_ at -1, leaves the exit status at -1 and just reads the files
    // again.
    int status = -1;
    if (pid_ > 0) status = waitOrKill(pid_, Clock::now() + std::chrono::seconds(ProcessTimeoutSeconds));
    if (status >= 0) {
        // A program ended by SIGINT, signal 2, gives 128 + 2 = 130; runProcess gives -1 for such
        // an end.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    // Must be worked out before pid_ is reset, or a timeout would look like a second call.
    const bool killed = pid_ > 0 && status < 0;
    pid_ = -1;
    result.output = readFile(scratch_.file("stdout"));
    result.errors = readFile(scratch_.file("stderr"));
    if (killed) markTimedOut(result);
    return result;
}

}  // namespace qev::testing
