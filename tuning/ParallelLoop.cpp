/*
 * Publishes each loop by raising loop_ under the mutex, then shares its items between the caller
 * and the helpers. run returns only after every helper has left the loop, so none can miss one or
 * use work_ after the caller's function is gone.
 */
#include "tuning/ParallelLoop.h"

#include <cassert>

namespace qev {

ParallelLoop::ParallelLoop(int threads) {
    // The caller is thread 0: for 4 threads, helpers 1 to 3 start.
    for (int t = 1; t < threads; ++t) helpers_.emplace_back([this, t] { helperLoop(t); });
}

ParallelLoop::~ParallelLoop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void ParallelLoop::run(int items, const std::function<void(int, int)>& work) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        assert(busy_ == 0);
        work_ = &work;
        items_ = items;
        nextItem_ = 0;
        // Counts all helpers, even when items are fewer; a late one finds nothing and just signs
        // off.
        busy_ = static_cast<int>(helpers_.size());
        ++loop_;
    }
    started_.notify_all();
    takeItems(0);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
}

void ParallelLoop::takeItems(int thread) {
    for (;;) {
        int item;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (nextItem_ >= items_) return;
            item = nextItem_++;
        }
        (*work_)(item, thread);
    }
}

void ParallelLoop::helperLoop(int thread) {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Testing loop_ also catches a loop published before this wait began.
            started_.wait(lock, [&] { return stopping_ || loop_ != seen; });
            if (stopping_) return;
            seen = loop_;
        }
        takeItems(thread);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
        finished_.notify_all();
    }
}

}  // namespace qev
