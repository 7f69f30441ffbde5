/*
 * Plays games in child processes, each running the tool again with one game's order, and collects
 * what they print. player hands out start, wait and stopAll as callbacks on this pool. start forks
 * a worker with one pipe for its record and one for its console text; wait reads the pipes of all
 * workers and returns one ended worker per call. A worker counts as ended once both descriptors
 * are -1, and only then is it reaped and its report completed. stopAll ends the rest and empties
 * the pool.
 */
#include "tuning/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace qev {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what a pipe holds into text; false at its end (or on an error, which ends it too).
bool readSome(int& fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            // A short read means the pipe is empty for now; a full buffer may leave more behind.
            // With 5000 bytes waiting, 4096 come first and the remaining 904 end the loop.
            if (static_cast<std::size_t>(got) < sizeof buffer) return true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        // Setting the descriptor to -1 is what tells wait and drain that this output has ended.
        closeFd(fd);
        return false;
    }
}

}  // namespace

WorkerPool::WorkerPool(std::string program) : program(std::move(program)) {}

WorkerPool::~WorkerPool() { stopAll(); }

GamePlayer WorkerPool::player() {
    // The callbacks hold a bare pointer to this pool, so none of them may be called after it is
    // destroyed.
    GamePlayer player;
    player.start = [this](int id, const GameOrder& order) { start(id, order); };
    player.wait = [this](int timeoutMs, int& id, GameReport& report) { return wait(timeoutMs, id, report); };
    player.stopAll = [this]() { return stopAll(); };
    return player;
}

void WorkerPool::start(int id, const GameOrder& order) {
    std::vector<std::string> arguments = orderArguments(order);
    arguments.insert(arguments.begin(), WorkerCommand);
    arguments.insert(arguments.begin(), program);
    // The pointers are taken after the last insert, since inserting moves the strings. The
    // finished list is program, WorkerCommand, the order's arguments and the closing null that
    // execv needs.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Worker worker;
    worker.id = id;
    worker.order = order;
    int recordPipe[2], consolePipe[2];
    // Close-on-exec, so no worker holds another's pipe open.
    if (pipe2(recordPipe, O_CLOEXEC) != 0) {
        worker.report.console = "cannot make a pipe";
        workers.push_back(std::move(worker));  // reported as failed by the next wait
        return;
    }
    if (pipe2(consolePipe, O_CLOEXEC) != 0) {
        close(recordPipe[0]);
        close(recordPipe[1]);
        worker.report.console = "cannot make a pipe";
        workers.push_back(std::move(worker));
        return;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    worker.pid = fork();
    if (worker.pid == 0) {
        // A worker left behind by a parent that died would play on for minutes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid shows that case.
        if (getppid() != parent) _exit(127);
        // An ignored signal stays ignored across execv, so the defaults are restored; stopAll
        // relies on SIGTERM.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        dup2(recordPipe[1], STDOUT_FILENO);
        dup2(consolePipe[1], STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. Standard error is already the console pipe, so the text
        // lands in the report, and the status 127 makes the game count as failed.
        std::fprintf(stderr, "cannot run %s\n", program.c_str());
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would not end when the worker does.
    close(recordPipe[1]);
    close(consolePipe[1]);
    worker.record = recordPipe[0];
    worker.console = consolePipe[0];
    // wait and drain read both pipes of a worker even if poll found only one ready; without
    // O_NONBLOCK the read of the empty one would hang.
    fcntl(worker.record, F_SETFL, O_NONBLOCK);
    fcntl(worker.console, F_SETFL, O_NONBLOCK);
    // With both descriptors at -1 the worker looks ended, so the next wait reports it as failed.
    if (worker.pid < 0) {
        closeFd(worker.record);
        closeFd(worker.console);
        worker.report.console = "cannot start a worker";
    }
    workers.push_back(std::move(worker));
}

// Both pipes are read side by side: emptying one to its end first could leave the worker stuck
// writing to the other, full one. Without block it returns false as soon as nothing is ready.
bool WorkerPool::drain(Worker& worker, bool block) {
    while (worker.record >= 0 || worker.console >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (worker.record >= 0) fds[count++] = {worker.record, POLLIN, 0};
        if (worker.console >= 0) fds[count++] = {worker.console, POLLIN, 0};
        if (poll(fds, count, block ? -1 : 0) <= 0) {
            if (!block) return false;
            continue;
        }
        if (worker.record >= 0) readSome(worker.record, worker.report.record);
        if (worker.console >= 0) readSome(worker.console, worker.report.console);
    }
    return true;
}

void WorkerPool::reap(Worker& worker) {
    int status = 0;
    if (worker.pid > 0) {
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The pid test matters for a worker that never started: its status is still 0, which would
    // read as a normal exit.
    worker.report.finished = worker.pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    worker.report.engine1Score =
        worker.report.finished ? engine1ScoreFromConsole(worker.order, worker.report.console) : 0;
    worker.pid = -1;
}

GamePlayer::Event WorkerPool::wait(int timeoutMs, int& id, GameReport& report) {
    // Checked before every wait; a signal during one ends the wait at once.
    while (stopSignal == 0) {
        // Ended workers are looked for before polling, so several that end together are handed out
        // by successive calls without delay.
        for (Worker& worker : workers) {
            if (worker.record >= 0 || worker.console >= 0) continue;
            reap(worker);
            id = worker.id;
            report = std::move(worker.report);
            // Erasing shifts the later workers and invalidates the loop, so the method returns at
            // once and reads only report, not worker.
            workers.erase(workers.begin() + (&worker - workers.data()));
            return report.finished ? GamePlayer::Event::Finished : GamePlayer::Event::Failed;
        }
        std::vector<pollfd> fds;
        for (const Worker& worker : workers) {
            if (worker.record >= 0) fds.push_back({worker.record, POLLIN, 0});
            if (worker.console >= 0) fds.push_back({worker.console, POLLIN, 0});
        }
        // No open pipe is left only when the pool has no workers, and then there is nothing to
        // wait for.
        if (fds.empty()) return GamePlayer::Event::TimedOut;
        const int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return GamePlayer::Event::TimedOut;
        for (Worker& worker : workers) {
            if (worker.record >= 0) readSome(worker.record, worker.report.record);
            if (worker.console >= 0) readSome(worker.console, worker.report.console);
        }
    }
    return GamePlayer::Event::Stopped;
}

std::vector<std::pair<int, GameReport>> WorkerPool::stopAll() {
    // All are signalled before any is drained, so they shut down at the same time. The pid test is
    // vital: kill with -1 would signal every process it may reach.
    for (const Worker& worker : workers)
        if (worker.pid > 0) kill(worker.pid, SIGTERM);
    std::vector<std::pair<int, GameReport>> reports;
    for (Worker& worker : workers) {
        drain(worker, true);
        // A worker that ended its game before the signal reached it counts as finished.
        reap(worker);
        reports.emplace_back(worker.id, std::move(worker.report));
    }
    workers.clear();
    return reports;
}

}  // namespace qev
