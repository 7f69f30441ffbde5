// Labelled position files from game files: a sample of each game's quiet positions, labelled
// with its result, for the tuner or for label to judge again.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/Board.h"
#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/LabelledPositions.h"
#include "tuning/MatchScore.h"
#include "tuning/ProgressLine.h"
#include "tuning/ToolFiles.h"
#include "tuning/TuningPositions.h"

namespace qev {

namespace {

constexpr std::int64_t ProgressMilliseconds = 1000;

// The board's FEN with the move counters the replay implies: the halfmove clock from the last
// pawn move or capture, the fullmove number from the plies played.
std::string gameFen(const Board& board) {
    int clock = 0;
    while (clock < board.historyCount) {
        const Move& move = board.history[board.historyCount - 1 - clock].move;
        if (move.piece == Pawn || move.isCapture) break;
        ++clock;
    }
    return board.toFen() + " " + std::to_string(clock) + " " + std::to_string(board.historyCount / 2 + 1);
}

// The FEN without its counters: equal positions, whatever their move numbers.
std::string positionOf(const std::string& fen) {
    std::size_t end = 0;
    for (int field = 0; field < 4; ++field) end = fen.find(' ', end + (field > 0));
    return fen.substr(0, end);
}

// At most count of the indices below size, in their order. A partial Fisher-Yates draw from the
// generator's raw numbers, so the same seed picks the same positions with any standard library.
std::vector<std::size_t> sample(std::size_t size, std::size_t count, std::mt19937_64& generator) {
    std::vector<std::size_t> indices(size);
    for (std::size_t i = 0; i < size; ++i) indices[i] = i;
    if (count >= size) return indices;
    for (std::size_t i = 0; i < count; ++i) std::swap(indices[i], indices[i + generator() % (size - i)]);
    indices.resize(count);
    std::sort(indices.begin(), indices.end());
    return indices;
}

int runPositions(int argc, char** argv) {
    std::vector<std::string> games;
    std::string output;
    int perGame = 8;
    long long seed = 1;
    int skip = OpeningPliesSkipped;
    ToolArguments arguments("positions", "Writes a labelled position file: up to N quiet positions of each game with a "
                            "result, drawn at random, each labelled with the game's result for White.");
    arguments.operands("PGN", "game files with results: standard PGN, or the tools' own game files", games);
    arguments.option("o", "FILE", "the labelled position file to write (required)", output);
    arguments.option("per-game", "N", "positions kept of each game at most, 1 to 1000000 (default 8)", perGame, 1,
                     1000000);
    arguments.option("seed", "S", "the seed of the draw, 0 to 2^63-1 (default 1)", seed, 0, LLONG_MAX);
    arguments.option("skip", "P", "plies of each game passed over first, 0 to 10000 (default 8)", skip, 0, 10000);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    if (output.empty()) return arguments.fail("-o FILE is missing");
    std::FILE* out = nullptr;
    try {
        // Checked before the long replay, as every tool checks the files it will write.
        checkWritable(output.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "positions: %s\n", error.what());
        return FileWriteStatus;
    }

    std::vector<PgnFile> files;
    int totalGames = 0;
    for (const std::string& name : games) {
        std::string text, reason;
        if (!readWholeFile(name.c_str(), text, reason))
            return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
        files.push_back(readPgn(text));
        totalGames += static_cast<int>(files.back().games.size());
    }
    try {
        out = openChecked(output.c_str(), "w");
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "positions: %s\n", error.what());
        return FileWriteStatus;
    }

    // The quiet test's quiescence search orders its moves with the process-wide history and
    // generator, so the replay runs on one thread; the draw has a generator of its own.
    auto search = std::make_unique<Search>(EvaluationParameters());
    search->deadline = NoDeadline;
    std::mt19937_64 generator(static_cast<std::uint64_t>(seed));
    std::unordered_set<std::string> written;
    ProgressLine progress(true, "positions", totalGames, 0);
    std::int64_t lastShown = nowMilliseconds();
    int gamesRead = 0, gamesUsed = 0, gamesUnreadable = 0;
    long long quietPositions = 0, repeated = 0, seen = 0, positionsWritten = 0;
    try {
        for (const PgnFile& file : files) {
            const std::vector<Outcome> outcomes = fileOutcomes(file);
            for (std::size_t g = 0; g < file.games.size(); ++g) {
                ++gamesRead;
                if (nowMilliseconds() - lastShown >= ProgressMilliseconds) {
                    progress.update(gamesRead - 1, 0);
                    lastShown = nowMilliseconds();
                }
                if (outcomes[g] == Outcome::Unfinished) continue;
                std::vector<std::string> fens;
                std::unordered_set<std::string> ofGame;
                const bool readable = forQuietPositions(file.games[g], *search, skip, seen, [&](const Board& board) {
                    ++quietPositions;
                    std::string fen = gameFen(board);
                    // A position written before, or met earlier in this game, is no candidate.
                    const std::string position = positionOf(fen);
                    if (written.count(position) > 0 || !ofGame.insert(position).second) {
                        ++repeated;
                        return;
                    }
                    fens.push_back(std::move(fen));
                });
                if (!readable) {
                    ++gamesUnreadable;
                    continue;
                }
                ++gamesUsed;
                const double label = whiteResult(outcomes[g]);
                for (const std::size_t index : sample(fens.size(), static_cast<std::size_t>(perGame), generator)) {
                    written.insert(positionOf(fens[index]));
                    std::fputs(labelledLine(fens[index], label).c_str(), out);
                    ++positionsWritten;
                }
                checkWrites(out, output.c_str());
            }
        }
    } catch (const FileWriteError& error) {
        std::fclose(out);
        progress.finish(nullptr);
        std::fprintf(stderr, "positions: %s\n", error.what());
        return FileWriteStatus;
    }
    progress.finish(nullptr);
    try {
        closeChecked(out, output.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "positions: %s\n", error.what());
        return FileWriteStatus;
    }
    std::fprintf(stderr,
                 "positions: %d games read, %d with a result used, %d with an unreadable move; %lld positions written "
                 "to %s, of %lld quiet ones (%lld repeated) after the first %d plies\n",
                 gamesRead, gamesUsed, gamesUnreadable, positionsWritten, output.c_str(), quietPositions, repeated,
                 skip);
    return 0;
}

const ToolRegistration positionsRegistration{
    "positions", "positions PGN... [-o FILE] [--per-game N] [--seed S] [--skip P]",
    "a labelled position file of games' quiet positions, labelled by their results", &runPositions};

}  // namespace

}  // namespace qev
