#pragma once
// Worker processes, one per game: the tool itself run again with the game's order.
// A process of its own per game, because the generator and the ordering's history scores
// are the whole process's.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tuning/ParallelTuning.h"

namespace qev {

// The hidden subcommand a worker runs.
inline constexpr const char* WorkerCommand = "play-game";

class WorkerPool {
public:
    // program: the tool to run as a worker, with WorkerCommand and the order's arguments.
    explicit WorkerPool(std::string program);
    // Ends and reaps any worker still running.
    virtual ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A player whose games are this pool's workers; it lives as long as the pool.
    GamePlayer player();

private:
    struct Worker {
        int id = 0;
        GameOrder order;  // its win texts tell its result
        pid_t pid = -1;
        int record = -1;   // the worker's standard output: the game record
        int console = -1;  // its standard error: the console text
        GameReport report;
    };

    void start(int id, const GameOrder& order);
    GamePlayer::Event wait(int timeoutMs, int& id, GameReport& report);
    std::vector<std::pair<int, GameReport>> stopAll();
    // Reads what is there; true once both outputs have ended.
    bool drain(Worker& worker, bool block);
    // Reaps an ended worker and completes its report: finished when it played its game to the end.
    void reap(Worker& worker);

    std::string program;
    std::vector<Worker> workers;
};

}  // namespace qev
