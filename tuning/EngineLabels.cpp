#include "tuning/EngineLabels.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/Board.h"
#include "search/Search.h"
#include "tuning/ParallelTuning.h"
#include "tuning/UciEngine.h"

namespace qev {

namespace {

std::string_view nextWord(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool readNumber(std::string_view word, int& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    int done = 0;
    int fromWdl = 0;
    int enginesRunning = 0;
    std::string error;
};

class Labeller {
public:
    Labeller(std::vector<LabelledPosition>& positions, const LabelOptions& options, Shared& shared)
        : positions(positions), options(options), shared(shared), engine(options.engine) {}

    // Starts the engine and waits for its handshake; empty when it is ready, else what went wrong.
    std::string prepare() {
        prepared = true;
        std::string error;
        if (!engine.start(error)) return "cannot start " + named() + ": " + error;
        bool wdlOption = false;
        if (!(error = sendAll({"uci"}, "uciok", nullptr)).empty()) return error;
        error = await("uciok", nullptr, [&](const std::string& line) {
            wdlOption = wdlOption || line.rfind("option name UCI_ShowWDL ", 0) == 0;
        });
        if (!error.empty() || stopped()) return error;
        // Only an engine that lists the option is sent it: others may take it for an error.
        if (wdlOption && options.useWdl) return sendAll({"setoption name UCI_ShowWDL value true"}, "readyok", nullptr);
        return {};
    }

    void run() {
        std::string error = prepared ? "" : prepare();
        if (error.empty()) error = label();
        finish(error);
    }

    // Ends the engine and tells the run how it went.
    void finish(const std::string& error) {
        if (error.empty() && !stopped()) engine.quit();
        else engine.kill();
        std::lock_guard lock(shared.mutex);
        if (!error.empty() && shared.error.empty()) shared.error = error;
        if (!error.empty()) shared.failed = true;
        --shared.enginesRunning;
        shared.changed.notify_all();
    }

private:
    bool stopped() const { return stopSignal != 0 || shared.failed; }

    std::string named() const { return "engine \"" + options.engine + "\""; }
    std::string at(const LabelledPosition* position) const {
        if (position == nullptr) return "";
        return " at line " + std::to_string(position->line) + " of " + options.source;
    }

    // Reads up to the line whose first word is word, showing every line before it to seen; the
    // timeout is for all of them, so an engine that talks on without answering fails too.
    // Empty when it came or the run stops; otherwise what went wrong.
    std::string await(std::string_view word, const LabelledPosition* position,
                      const std::function<void(const std::string&)>& seen = {}) {
        const std::int64_t deadline = nowMilliseconds() + options.timeoutSeconds * 1000LL;
        std::string line;
        for (;;) {
            const int left = static_cast<int>(std::max<std::int64_t>(deadline - nowMilliseconds(), 0));
            switch (engine.readLine(line, left, [this] { return stopped(); })) {
                case UciEngine::Read::Line: break;
                case UciEngine::Read::Stopped: return {};
                case UciEngine::Read::Ended:
                    return named() + " ended before " + std::string(word) + at(position) + " (" + engine.ending() + ")";
                case UciEngine::Read::TimedOut:
                    return named() + " gave no " + std::string(word) + " within " +
                           std::to_string(options.timeoutSeconds) + " s" + at(position);
            }
            if (line.compare(0, word.size(), word) == 0 && (line.size() == word.size() || line[word.size()] == ' '))
                return {};
            if (seen) seen(line);
        }
    }

    // Sends the lines that ask for the answer awaited. An engine that no longer reads them has
    // ended, or soon will, and is named as one that ended before its answer, as it would be had
    // the lines reached it first.
    std::string sendAll(std::initializer_list<std::string> lines, const char* awaited,
                        const LabelledPosition* position) {
        for (const std::string& line : lines)
            if (!engine.send(line))
                return named() + " ended before " + awaited + at(position) + " (" + engine.ending() + ")";
        return {};
    }

    std::string label() {
        std::string error;
        const std::string go = "go nodes " + std::to_string(options.nodes);
        for (std::size_t index; !stopped() && (index = shared.next++) < positions.size();) {
            LabelledPosition& position = positions[index];
            // A new game clears the engine's hash, so a label does not depend on the positions
            // searched before it on this engine.
            if (!(error = sendAll({"ucinewgame", "isready"}, "readyok", &position)).empty()) return error;
            if (!(error = await("readyok", &position)).empty() || stopped()) return error;
            if (!(error = sendAll({"position fen " + position.fen, go}, "bestmove", &position)).empty()) return error;
            std::optional<EngineJudgement> last;
            error = await("bestmove", &position, [&](const std::string& line) {
                if (const auto judgement = readJudgement(line)) last = judgement;
            });
            if (!error.empty() || stopped()) return error;
            if (!last) return named() + " gave no score" + at(&position);
            const int side = position.fen[position.fen.find(' ') + 1] == 'b' ? Black : White;
            position.label = whiteScore(*last, side, options.useWdl);
            std::lock_guard lock(shared.mutex);
            ++shared.done;
            if (last->hasWdl && options.useWdl) ++shared.fromWdl;
            shared.changed.notify_all();
        }
        return {};
    }

    std::vector<LabelledPosition>& positions;
    const LabelOptions& options;
    Shared& shared;
    UciEngine engine;
    bool prepared = false;
};

}  // namespace

std::optional<EngineJudgement> readJudgement(std::string_view infoLine) {
    std::string_view rest = infoLine;
    if (nextWord(rest) != "info") return std::nullopt;
    EngineJudgement judgement;
    bool scored = false;
    for (std::string_view word; !(word = nextWord(rest)).empty();) {
        if (word == "score") {
            const std::string_view kind = nextWord(rest);
            if ((kind != "cp" && kind != "mate") || !readNumber(nextWord(rest), judgement.score)) return std::nullopt;
            judgement.mate = kind == "mate";
            scored = true;
        } else if (word == "wdl") {
            judgement.hasWdl = readNumber(nextWord(rest), judgement.wins) &&
                               readNumber(nextWord(rest), judgement.draws) &&
                               readNumber(nextWord(rest), judgement.losses) && judgement.wins >= 0 &&
                               judgement.draws >= 0 && judgement.losses >= 0 &&
                               judgement.wins + judgement.draws + judgement.losses > 0;
        } else if (word == "string" || word == "pv") {
            break;  // the rest is text or moves
        }
    }
    if (!scored) return std::nullopt;
    return judgement;
}

double whiteScore(const EngineJudgement& judgement, int sideToMove, bool useWdl) {
    double own = 0;
    if (useWdl && judgement.hasWdl) {
        // Per mille, so the sum is 1000; divided by the sum all the same, in case it is not.
        own = (judgement.wins + judgement.draws / 2.0) / (judgement.wins + judgement.draws + judgement.losses);
    } else if (judgement.mate) {
        own = judgement.score > 0 ? 1.0 : 0.0;  // "mate 0": the side to move is mated
    } else {
        own = 1.0 / (1.0 + std::pow(10.0, -judgement.score / 400.0));
    }
    return sideToMove == White ? own : 1.0 - own;
}

LabelRun labelPositions(std::vector<LabelledPosition>& positions, const LabelOptions& options) {
    Shared shared;
    const int engines =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(options.jobs), positions.size()));
    std::vector<std::unique_ptr<Labeller>> labellers;
    std::vector<std::thread> threads;
    shared.enginesRunning = engines;
    for (int e = 0; e < engines; ++e) {
        labellers.push_back(std::make_unique<Labeller>(positions, options, shared));
        // One engine answers before the others start, so a command that cannot run fails once.
        if (e == 0) {
            if (const std::string error = labellers[0]->prepare(); !error.empty() || stopSignal != 0) {
                labellers[0]->finish(error);
                shared.enginesRunning = 0;
                break;
            }
        }
        threads.emplace_back(&Labeller::run, labellers.back().get());
    }
    {
        std::unique_lock lock(shared.mutex);
        int shown = -1;
        while (shared.enginesRunning > 0) {
            if (shared.done != shown && options.progress) {
                shown = shared.done;
                lock.unlock();
                options.progress(shown);
                lock.lock();
            }
            shared.changed.wait_for(lock, std::chrono::milliseconds(200));
        }
    }
    for (std::thread& thread : threads) thread.join();
    LabelRun run;
    run.error = shared.error;
    run.fromWdl = shared.fromWdl;
    run.stopped = run.error.empty() && shared.done < static_cast<int>(positions.size());
    if (options.progress && run.error.empty() && !run.stopped) options.progress(shared.done);
    return run;
}

}  // namespace qev
