/*
 * Plays self-play games through a GamePlayer and writes them as standard PGN in the order of their
 * numbers, whatever order they finish in. Each turn of the loop in runSelfPlay fills the free job
 * slots, waits for one event and stores a finished report, from which writeReady writes as far as
 * the sequence is unbroken. A stop signal, a failed worker or a failed write stops the player and
 * ends the run early.
 */
#include "tuning/SelfPlay.h"

#include <ctime>
#include <optional>

#include "tuning/MatchScore.h"
#include "tuning/ProgressLine.h"
#include "tuning/StandardPgn.h"
#include "tuning/ToolFiles.h"

namespace qev {

std::vector<GameOrder> selfPlayOrders(int games, const ParallelOptions& options) {
    // A test's orders without a members file would read the working directory's: these are
    // the defaults whatever it holds.
    std::vector<GameOrder> orders = testOrders(games, options);
    for (GameOrder& order : orders) {
        order.engine1 = EvaluationParameters();
        order.moveLimitTag = true;
    }
    return orders;
}

int runSelfPlay(int games, const ParallelOptions& options, GamePlayer& player, std::FILE* out, const char* outName) {
    std::vector<GameOrder> orders = selfPlayOrders(games, options);
    std::vector<std::optional<GameReport>> reports(orders.size());
    int next = 0, written = 0, running = 0;
    ProgressLine progress(options.progress, "selfplay", games, 0);
    const auto writeReady = [&] {
        // Stops at the first game not yet in: if game 2 comes back before game 1, nothing is
        // written until game 1 arrives, and then both go out in one call.
        for (; written < games && reports[written] && reports[written]->finished; ++written) {
            const std::string text = standardPgn(readPgn(reports[written]->record));
            // Each record is converted by itself, so the blank line between games has to be added
            // here.
            std::fprintf(out, "%s%s", written > 0 ? "\n" : "", text.c_str());
            std::fflush(out);
            checkWrites(out, outName);
        }
    };
    try {
        while (written < games) {
            // A signal stops new games from starting; the check before the wait below then ends
            // the run.
            for (; running < options.jobs && next < games && stopSignal == 0; ++next, ++running) {
                orders[next].start = std::time(nullptr);
                player.start(next + 1, orders[next]);
            }
            int id = 0;
            GameReport report;
            const GamePlayer::Event event =
                stopSignal != 0 ? GamePlayer::Event::Stopped : player.wait(WaitMilliseconds, id, report);
            if (event == GamePlayer::Event::Finished) {
                --running;
                // Game ids count from 1, reports from 0.
                reports[id - 1] = std::move(report);
                writeReady();
            } else if (event != GamePlayer::Event::TimedOut) {
                // Only whole games are data: the ones cut off are left out.
                player.stopAll();
                const std::string note = event == GamePlayer::Event::Failed
                                             ? failureNote(id, report)
                                             : "stopped after " + std::to_string(written) + " games";
                progress.finish(note.c_str());
                return event == GamePlayer::Event::Failed ? 1 : 128 + stopSignal;
            }
            // Also reached after a timeout, which keeps the elapsed time moving on a terminal.
            // Games finished but still held back for an earlier one are not counted.
            progress.update(written, 0);
        }
        progress.finish(nullptr);
    } catch (const FileWriteError& error) {
        // Each game is lost as it is played: no use playing on.
        player.stopAll();
        progress.finish(error.what());
        return FileWriteStatus;
    }
    return 0;
}

}  // namespace qev
