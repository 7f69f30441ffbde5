#pragma once
// A fixed team of threads that runs the items of one loop at a time, each item once, on whichever
// thread takes it first. The trainer runs thousands of short loops a minute, so the threads are
// made once and wait between loops rather than being started for each.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qev {

class ParallelLoop {
public:
    // threads includes the caller, which works on each loop too; at least 1.
    explicit ParallelLoop(int threads);
    virtual ~ParallelLoop();
    ParallelLoop(const ParallelLoop&) = delete;
    ParallelLoop& operator=(const ParallelLoop&) = delete;

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }
    // Calls work(item, thread) for every item from 0 to items - 1 and returns when all are done.
    // thread (0 to threads() - 1) names the caller's scratch space; which items a thread gets
    // varies from run to run, so a result must not depend on it.
    void run(int items, const std::function<void(int item, int thread)>& work);

private:
    void helperLoop(int thread);
    void takeItems(int thread);

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    const std::function<void(int, int)>* work_ = nullptr;
    int items_ = 0;
    int nextItem_ = 0;     // under mutex_: items are few and long, so a lock per item costs nothing
    int busy_ = 0;         // helpers still inside the current loop
    unsigned loop_ = 0;    // counts the loops, so a helper sees a new one
    bool stopping_ = false;
};

}  // namespace qev
