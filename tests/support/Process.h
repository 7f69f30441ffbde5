#pragma once
// Runs a program of this build with given standard input, for end-to-end tests.

#include <string>
#include <vector>

namespace qev::testing {

// A fresh directory that is removed with everything in it when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProcessResult {
    std::string output;  // standard output
    std::string errors;  // standard error
    int exitStatus = -1; // -1 when the program did not exit normally
};

// How long a program of a test may run before it is killed and the test fails: far beyond the
// slowest test under the sanitizers, far below ctest's own limit, so a hang fails fast and says so.
inline constexpr int ProcessTimeoutSeconds = 60;

// Runs binary with args in directory (the current one when empty), feeding input on standard input.
ProcessResult runProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& input,
                         const std::string& directory = "");

// A program of this build running in the background, for tests that signal it.
class RunningProcess {
public:
    RunningProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& directory);
    ~RunningProcess();  // kills it if it still runs
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    void signal(int number);
    // Waits for it to end; exitStatus is 128 + the signal when a signal ended it, -1 when it
    // outlived ProcessTimeoutSeconds and was killed.
    ProcessResult finish();

private:
    TempDirectory scratch_;
    int pid_ = -1;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace qev::testing
