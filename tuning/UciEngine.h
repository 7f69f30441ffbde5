#pragma once
// A UCI engine as a child process, spoken to through pipes on its standard input and output.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace qev {

class UciEngine {
public:
    // command is a shell command line, run by /bin/sh -c, so it may carry arguments and quotes.
    explicit UciEngine(std::string command);
    // Ends the engine if it still runs.
    virtual ~UciEngine();
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    // False with the reason when no process could be started. A command the shell cannot run
    // starts, and ends at once: the first read tells.
    bool start(std::string& error);
    // Sends the line and its newline; false when the engine no longer reads.
    bool send(std::string_view line);

    enum class Read { Line, Ended, TimedOut, Stopped };
    // The next line, without its end. Waits up to timeoutMs, and asks stopped every tenth of a
    // second whether to give up.
    Read readLine(std::string& line, int timeoutMs, const std::function<bool()>& stopped);

    // "quit", then a second for the engine to end before it is killed.
    void quit();
    // Kills the engine at once.
    void kill();
    // How the engine ended, once a read found its output closed: "exit status 1", for messages.
    std::string ending();

    const std::string& command() const { return command_; }

private:
    // Waits up to graceMs for the engine to end, then kills it.
    void reap(int graceMs);

    std::string command_;
    pid_t pid = -1;
    int status = 0;  // of waitpid, once reaped
    bool reaped = false;
    int input = -1;   // the engine's standard input
    int output = -1;  // its standard output
    std::string pending;  // read, not yet a whole line
};

}  // namespace qev
