#include "tuning/TuningPositions.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "board/Board.h"
#include "search/Search.h"

namespace qev {

namespace {

bool quiet(Board& board, Search& search) {
    const int side = board.sideToMove;
    if (board.isAttacked(board.kingSquare[side], side)) return false;
    const int standing = search.evaluation->evaluate(board);
    search.ply = 0;
    const int resolved = search.quiesce(board, -MateScore, MateScore);
    return resolved == standing && resolved > -MateBand && resolved < MateBand;
}

}  // namespace

double whiteResult(Outcome outcome) {
    return outcome == Outcome::WhiteWins ? 1.0 : outcome == Outcome::BlackWins ? 0.0 : 0.5;
}

TuningPosition tuningPosition(const Board& board, int plies, double result) {
    TuningPosition position{};
    for (int square = 0; square < 64; ++square) {
        // An empty square keeps whatever piece last left it; stored as 0, so equal positions store alike.
        position.pieces[square] = board.colours[square] == Empty ? 0 : board.pieces[square];
        position.colours[square] = board.colours[square];
    }
    position.sideToMove = board.sideToMove;
    position.plies = static_cast<std::int16_t>(std::clamp(plies, 0, static_cast<int>(INT16_MAX)));
    position.result = static_cast<float>(result);
    return position;
}

bool forQuietPositions(const PgnGame& game, Search& search, int skippedPlies, long long& seen,
                       const std::function<void(const Board&)>& kept) {
    auto board = std::make_unique<Board>();
    return playMoveText(game.moveText, *board, true, [&](const Move&) {
        // The position the move is made from: the last one, after the final move, is not kept
        // (the game ended there, often by a rule the evaluation does not see).
        if (board->historyCount < skippedPlies) return;
        ++seen;
        if (quiet(*board, search)) kept(*board);
    });
}

void addGamePositions(const PgnGame& game, Outcome outcome, Search& search, PositionSet& set, bool forCheck) {
    ++set.games;
    if (outcome == Outcome::Unfinished) return;
    const double result = whiteResult(outcome);
    std::vector<TuningPosition> kept;
    const bool readable = forQuietPositions(game, search, OpeningPliesSkipped, set.positionsSeen, [&](const Board& board) {
        kept.push_back(tuningPosition(board, board.historyCount, result));
    });
    if (!readable) {
        ++set.gamesUnreadable;
        return;
    }
    ++set.gamesUsed;
    std::vector<TuningPosition>& into = forCheck ? set.checkPositions : set.positions;
    into.insert(into.end(), kept.begin(), kept.end());
}

PositionSet loadPositions(const std::vector<PgnFile>& files, int holdOut) {
    // The quiescence search orders its moves with the process-wide history and generator, so
    // the loading runs on one thread.
    PositionSet set;
    auto search = std::make_unique<Search>(EvaluationParameters());
    search->deadline = NoDeadline;
    for (const PgnFile& file : files) {
        const std::vector<Outcome> outcomes = fileOutcomes(file);
        for (std::size_t g = 0; g < file.games.size(); ++g) {
            // Whole games go apart: positions of one game resemble each other.
            const bool forCheck = holdOut > 0 && set.games % holdOut == holdOut - 1;
            addGamePositions(file.games[g], outcomes[g], *search, set, forCheck);
        }
    }
    return set;
}

void placePosition(Board& board, const TuningPosition& position) {
    for (int square = 0; square < 64; ++square) {
        board.pieces[square] = position.pieces[square];
        board.colours[square] = position.colours[square];
        if (position.colours[square] != Empty && position.pieces[square] == King)
            board.kingSquare[position.colours[square]] = static_cast<std::int8_t>(square);
    }
    board.sideToMove = position.sideToMove;
    board.castlingRights[White] = board.castlingRights[Black] = 0;
    board.enPassantFile = NoEnPassant;
    board.historyCount = position.plies;
    board.refresh();
}

}  // namespace qev
