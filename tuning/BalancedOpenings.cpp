#include "tuning/BalancedOpenings.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/TaperedWeights.h"
#include "frontend/Bench.h"
#include "frontend/Engine.h"
#include "search/Driver.h"
#include "search/MoveOrdering.h"
#include "search/Search.h"
#include "tuning/StandardPgn.h"

namespace qev {

namespace {

// Long enough that only the depth limit ends a search.
constexpr int NoTimeLimit = INT_MAX;

// A strong search with the built-in weights and everything it learns its own: the history and
// the generator of the tie-breaks, which a search otherwise shares with the whole process, start
// as a fresh qev-tool search finds them. Kept on the heap, as boards are: the history alone is
// 32 KiB.
struct OwnSearch {
    OwnSearch() : search(std::make_unique<Search>(EvaluationParameters(), builtInTaperedWeights())) {
        search->setProfile(SearchProfile::Strong);
        search->history = &history;
        search->randomState = &randomState;
    }
    HistoryTable history = {};
    std::uint32_t randomState = FixedSearchSeed;
    std::unique_ptr<Search> search;
};

// The moves of the position within margin of the best, each scored by a search of every move
// to depth; in the order of the move generation.
std::vector<Move> nearBest(Search& search, Board& board, int depth, int margin) {
    const auto legal = board.generateMoves();
    SearchLimits limits;
    limits.timeLimit = NoTimeLimit;
    limits.depthLimit = depth;
    limits.multiPV = legal->count;
    // Each line's last report of the deepest iteration is its score: a re-search after a failed
    // window reports again, and a mate may end the iterations before depth.
    int deepest = 0;
    std::vector<Move> lineMoves(static_cast<std::size_t>(legal->count));
    std::vector<int> lineScores(lineMoves.size());
    iterativeDeepening(search, board, limits, [&](const IterationReport& report) {
        if (report.lineLength == 0 || report.multiPV < 1) return;
        deepest = std::max(deepest, report.depth);
        if (report.depth < deepest) return;
        lineMoves[static_cast<std::size_t>(report.multiPV - 1)] = report.line[0];
        lineScores[static_cast<std::size_t>(report.multiPV - 1)] = report.score;
    });
    int best = -MateScore;
    for (const int score : lineScores) best = std::max(best, score);
    std::vector<Move> chosen;
    for (int i = 0; i < legal->count; ++i) {
        for (std::size_t line = 0; line < lineMoves.size(); ++line) {
            if (sameMove(lineMoves[line], legal->moves[i]) && lineScores[line] >= best - margin)
                chosen.push_back(legal->moves[i]);
        }
    }
    return chosen;
}

}  // namespace

OpeningLine candidateLine(const OpeningRules& rules, std::uint32_t seed, int number, const Board& keys) {
    OpeningLine line;
    const auto made = std::make_unique<Board>(keys);
    Board& board = *made;
    const auto choice = std::make_unique<OwnSearch>();
    // Raw numbers of a generator the standard defines, so a seed draws the same lines with any
    // standard library.
    std::seed_seq mixed{seed, static_cast<std::uint32_t>(number)};
    std::mt19937 generator(mixed);
    for (int ply = 0; ply < rules.plies; ++ply) {
        const std::vector<Move> moves = nearBest(*choice->search, board, rules.choiceDepth, rules.choiceMargin);
        if (moves.empty()) {
            line.ended = true;
            return line;
        }
        const Move move = moves[generator() % moves.size()];
        line.moves.push_back(moveToText(move));
        board.makeMove(move);
        if (resultOnBoard(board) != inProgress) {
            line.ended = true;
            return line;
        }
    }
    line.fen = board.toFen();
    // The check sees the position as a FEN shows it, without the moves before it, so that
    // qev-tool search gives the very same score.
    const auto check = std::make_unique<Board>(keys);
    std::string error;
    [[maybe_unused]] const bool set = check->setFromFen(line.fen, error);
    assert(set);
    const auto checker = std::make_unique<OwnSearch>();
    const SearchOutcome outcome = iterativeDeepening(*checker->search, *check, NoTimeLimit, rules.depth, nullptr);
    line.score = board.sideToMove == White ? outcome.move.orderMark : -outcome.move.orderMark;
    return line;
}

OpeningsRun balancedOpenings(int count, const OpeningRules& rules, std::uint32_t seed, int jobs, int maxCandidates,
                             const std::function<void(int kept)>& progress) {
    OpeningsRun run;
    if (count <= 0) return run;
    // The keys of qev-tool search's board, drawn here: the threads copy them, as a board made on
    // a thread would draw from the process-wide generator beside the others.
    seedRandom(FixedSearchSeed);
    const Board keys;

    std::mutex guard;
    int next = 1;  // the next candidate to draw
    bool done = false;
    std::map<int, OpeningLine> waiting;  // drawn, not yet judged: a later number may end first
    std::unordered_set<std::string> positions;
    // Judges the candidates in their order, so the lines kept do not depend on which ends first.
    const auto judgeReady = [&] {
        for (auto found = waiting.find(run.candidates + 1); !done && found != waiting.end();
             found = waiting.find(run.candidates + 1)) {
            OpeningLine line = std::move(found->second);
            waiting.erase(found);
            ++run.candidates;
            if (line.ended) ++run.ended;
            else if (std::abs(line.score) > rules.margin) ++run.outsideMargin;
            else if (!positions.insert(line.fen).second) ++run.repeated;
            else {
                run.lines.push_back(std::move(line));
                if (progress) progress(static_cast<int>(run.lines.size()));
            }
            done = static_cast<int>(run.lines.size()) >= count || run.candidates >= maxCandidates;
        }
    };
    const auto work = [&] {
        for (;;) {
            int number = 0;
            {
                const std::lock_guard<std::mutex> lock(guard);
                if (done || next > maxCandidates) return;
                number = next++;
            }
            OpeningLine line = candidateLine(rules, seed, number, keys);
            const std::lock_guard<std::mutex> lock(guard);
            waiting.emplace(number, std::move(line));
            judgeReady();
        }
    };
    std::vector<std::thread> threads;
    for (int job = 0; job < std::max(jobs, 1); ++job) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return run;
}

std::string openingsPgn(const std::vector<OpeningLine>& lines, int depth) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += "[Event \"Opening " + std::to_string(i + 1) +
                "\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"-\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n";
        std::string moveText;
        for (const std::string& move : lines[i].moves) moveText += move + ' ';
        std::vector<std::string> tokens = sanTokens(moveText);
        const int score = lines[i].score;
        tokens.push_back("{" + std::string(score > 0 ? "+" : "") + std::to_string(score) + " at depth " +
                         std::to_string(depth) + "}");
        tokens.emplace_back("*");
        appendWrapped(text, tokens);
    }
    return text;
}

}  // namespace qev
