/*
 * Tunes the strong search's constants by playing pairs of games between two nudged copies of the
 * current estimate. runSpsa draws a pair's sides with spsaPair when its first game starts, adds up
 * the scores of its two games, and passes the sum to spsaUpdate, which moves the estimate. The
 * state is written to its file before the first game and after each pair, and readSpsaState turns
 * such a text back into a state to resume from. The estimate stays fractional throughout; only the
 * values given to the engines are rounded.
 */
#include "tuning/Spsa.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <utility>

#include "tuning/ProgressLine.h"
#include "board/SplitMix.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

const TunableConstant& constant(int i) { return TunableConstants[static_cast<std::size_t>(i)]; }

double clampedValue(int i, double value) { return std::clamp(value, double(constant(i).low), double(constant(i).high)); }

// Halves round away from zero, so 2.5 becomes 3.
int roundedValue(int i, double value) { return static_cast<int>(std::lround(clampedValue(i, value))); }

// The nudge of pair k: the parameter's step at the end of the run, larger before.
double nudge(const SpsaSchedule& schedule, int i, int pair) {
    // Pairs count from 1, as 0 would divide by zero. With 1000 pairs and gamma 0.101, pair 1 gets
    // 1000^0.101, about 2 times the step, and pair 1000 exactly the step.
    return constant(i).step * std::pow(double(schedule.pairs) / pair, schedule.gamma);
}

// The pair's step, as a share of what the run's last pair would move.
double stepFactor(const SpsaSchedule& schedule, int pair) {
    // The damping keeps the first steps from being huge: with 1000 pairs and stability 0.1 it is
    // 100, so pair 1 gets (1100 / 101)^0.602, about 4.2, where the last pair gets 1.
    const double damping = schedule.stability * schedule.pairs;
    return std::pow((damping + schedule.pairs) / (damping + pair), schedule.alpha);
}

// A game of pair k: engine 1 plays plus, White in the first game of the pair.
GameOrder spsaOrder(const SpsaPair& pair, int game, const ParallelOptions& options) {
    GameOrder order = testGame(game);
    setLimits(order, options);
    order.searchProfile = SearchProfile::Strong;
    order.engine1Network = order.engine2Network = options.engine1Network;
    order.engine1Search = pair.plus;
    order.engine2Search = pair.minus;
    // The game number is mixed into the upper 32 bits, so each game of a run starts the generator
    // from a different value.
    order.seed = static_cast<std::uint32_t>(SplitMix(options.seed ^ (std::uint64_t(game) << 32)).next());
    // Chosen by the pair's number, not the game's, so that both games begin from the same position
    // and differ in colours.
    order.startMoves = pairStartMoves(options.starts, pair.number, options.seed);
    return order;
}

}  // namespace

SpsaState SpsaState::start(int pairs) {
    SpsaState state;
    state.pairs = pairs;
    for (int i = 0; i < StrongParameterCount; ++i) state.values[i] = constant(i).value;
    return state;
}

StrongParameters SpsaState::rounded() const {
    StrongParameters parameters;
    for (int i = 0; i < StrongParameterCount; ++i) parameters.values[i] = roundedValue(i, values[i]);
    return parameters;
}

SpsaPair spsaPair(const SpsaState& state, const SpsaSchedule& schedule, std::uint32_t seed, int pair) {
    SpsaPair sides;
    sides.number = pair;
    // Seed and pair number fill separate halves of the generator's start, so a pair's signs do not
    // depend on which pairs were drawn before it, and a resumed run draws the same ones.
    SplitMix signs((std::uint64_t(seed) << 32) + static_cast<std::uint32_t>(pair));
    for (int i = 0; i < StrongParameterCount; ++i) {
        sides.signs[i] = (signs.next() >> 63) != 0 ? 1 : -1;
        sides.nudges[i] = nudge(schedule, i, pair);
        const double shift = sides.signs[i] * sides.nudges[i];
        // Rounding comes after the shift: a value of 10.3 with a shift of 2 plays as 12 against 8.
        // The state keeps its 10.3, so moves much smaller than 1 can add up over many pairs.
        sides.plus.values[i] = roundedValue(i, state.values[i] + shift);
        sides.minus.values[i] = roundedValue(i, state.values[i] - shift);
    }
    return sides;
}

void spsaUpdate(SpsaState& state, const SpsaSchedule& schedule, const SpsaPair& pair, int result) {
    const double factor = stepFactor(schedule, pair.number);
    for (int i = 0; i < StrongParameterCount; ++i) {
        // The last pair moves a value by learningRate · step² / nudge a point of result.
        const double step = schedule.learningRate * constant(i).step * constant(i).step * factor / pair.nudges[i];
        // A positive result moves each value the way plus was nudged: up for sign +1, down for -1.
        // With learningRate 0.002, step and nudge 4 and factor 1, a point is worth 0.002 * 16 / 4
        // = 0.008, so a result of 2 moves the value by 0.016.
        state.values[i] = clampedValue(i, state.values[i] + step * result * pair.signs[i]);
    }
    ++state.pairsPlayed;
}

std::string spsaStateText(const SpsaState& state) {
    std::string text = "pairs " + std::to_string(state.pairsPlayed) + " of " + std::to_string(state.pairs) + "\n";
    for (int i = 0; i < StrongParameterCount; ++i) {
        char number[32];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // double, and ignores the locale; 32 characters are enough for it.
        const auto end = std::to_chars(number, number + sizeof number, state.values[i]).ptr;
        text += std::string(constant(i).name) + " " + std::string(number, end) + "\n";
    }
    return text;
}

// Takes the header first, then the parameters in any order, each exactly once. Blank lines and a
// carriage return at a line's end are accepted; anything else unexpected gives nullopt, with the
// reason and, where one line is to blame, its number in error.
std::optional<SpsaState> readSpsaState(std::string_view text, std::string& error) {
    SpsaState state;
    bool seen[StrongParameterCount] = {};
    bool header = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (!header) {
            int played = -1, pairs = -1;
            char rest = 0;
            const std::string copy(line);
            // The final %c is there to catch trailing text: "pairs 3 of 10x" converts three items
            // instead of two and is refused.
            if (std::sscanf(copy.c_str(), "pairs %d of %d%c", &played, &pairs, &rest) != 2 || pairs < 1 || played < 0 ||
                played > pairs)
                return fail("expected \"pairs P of N\" with 0 <= P <= N and N >= 1");
            state.pairsPlayed = played;
            state.pairs = pairs;
            header = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        const std::string_view number = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        int i = 0;
        while (i < StrongParameterCount && name != constant(i).name) ++i;
        if (i == StrongParameterCount) return fail("unknown parameter \"" + std::string(name) + "\"");
        if (seen[i]) return fail(std::string(constant(i).name) + " given twice");
        double value = 0;
        const auto [stop, failure] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole field must be consumed, so "12abc" fails. from_chars also reads "nan", which
        // would pass both range comparisons, hence the test for a finite value.
        if (number.empty() || failure != std::errc() || stop != number.data() + number.size() || !std::isfinite(value) ||
            value < constant(i).low || value > constant(i).high)
            return fail(std::string(constant(i).name) + " needs a number from " + std::to_string(constant(i).low) + " to " +
                        std::to_string(constant(i).high));
        seen[i] = true;
        state.values[i] = value;
    }
    if (!header) {
        error = "no \"pairs P of N\" line";
        return std::nullopt;
    }
    // A parameter left out would otherwise keep the array's initial 0, which need not lie in its
    // range.
    for (int i = 0; i < StrongParameterCount; ++i) {
        if (!seen[i]) {
            error = std::string("no value of ") + constant(i).name;
            return std::nullopt;
        }
    }
    return state;
}

int runSpsa(const SpsaOptions& options, SpsaState& state, GamePlayer& player) {
    const ParallelOptions& games = options.games;
    // A pair with at least one game started, kept until both its results are in; with several
    // jobs, a number of pairs can be open at once.
    struct Flight {
        SpsaPair pair;
        int gamesDone = 0;
        int result = 0;
    };
    std::map<int, Flight> flights;  // by pair number
    // Pair k is games 2k - 1 and 2k, so with 3 pairs taken in the run goes on with game 7.
    int nextGame = 2 * state.pairsPlayed + 1;
    const int lastGame = 2 * state.pairs;
    int running = 0;
    ProgressLine progress(games.progress, "spsa", lastGame - nextGame + 1, 0, "games", games.consoleStream);
    int finished = 0;
    try {
        // Written before any game starts, so a path that cannot be written ends the run before
        // time is spent playing.
        replaceChecked(options.statePath, spsaStateText(state));
        while (state.pairsPlayed < state.pairs) {
            for (; running < games.jobs && nextGame <= lastGame && stopSignal == 0; ++nextGame, ++running) {
                // Games 7 and 8 both give pair 4, by integer division.
                const int number = (nextGame + 1) / 2;
                // Both games of a pair play the sides drawn when its first one starts.
                if (nextGame % 2 == 1) flights[number] = {spsaPair(state, options.schedule, games.seed, number), 0, 0};
                GameOrder order = spsaOrder(flights[number].pair, nextGame, games);
                order.start = std::time(nullptr);
                player.start(nextGame, order);
            }
            int id = 0;
            GameReport report;
            const GamePlayer::Event event =
                stopSignal != 0 ? GamePlayer::Event::Stopped : player.wait(WaitMilliseconds, id, report);
            if (event == GamePlayer::Event::Finished) {
                --running;
                ++finished;
                Flight& flight = flights.at((id + 1) / 2);
                // Engine 1 plays plus in both games, whatever its colour, so the scores add up
                // without a change of sign.
                flight.result += report.engine1Score;
                if (++flight.gamesDone == 2) {
                    // Other pairs may have moved the values since this one was drawn; the update
                    // is added to the values as they now stand, using the pair's own signs and
                    // nudges.
                    spsaUpdate(state, options.schedule, flight.pair, flight.result);
                    flights.erase(flight.pair.number);
                    replaceChecked(options.statePath, spsaStateText(state));
                }
            } else if (event != GamePlayer::Event::TimedOut) {
                player.stopAll();
                progress.finish(event == GamePlayer::Event::Failed ? failureNote(id, report).c_str() : "stopped");
                return stopStatus(event);
            }
            progress.update(finished, 0);
        }
    } catch (const FileWriteError& error) {
        player.stopAll();
        progress.finish(error.what());
        return FileWriteStatus;
    }
    progress.finish(nullptr);
    return 0;
}

}  // namespace qev
