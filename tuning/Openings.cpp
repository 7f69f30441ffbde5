/*
 * Turns the games of a PGN text into lists of coordinate moves, and builds from them the moves a
 * pair of games starts with. readOpenings replays each game on a fresh board, and pairStartMoves
 * relies on that when it replays the chosen opening to reach the position where the random plies
 * begin. No state is kept between calls, so a pair's start can be worked out alone and in any
 * order.
 */
#include "tuning/Openings.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <random>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "tuning/MatchScore.h"

namespace qev {

bool readOpenings(std::string_view text, const std::string& fileName, std::vector<std::vector<std::string>>& openings,
                  std::string& error) {
    const PgnFile file = readPgn(text);
    if (file.games.empty()) {
        error = fileName + " holds no opening";
        return false;
    }
    // A text without games leaves the caller's list untouched; a later failure leaves the openings
    // read before it.
    openings.clear();
    for (std::size_t g = 0; g < file.games.size(); ++g) {
        const PgnGame& game = file.games[g];
        const std::string number = fileName + ": opening " + std::to_string(g + 1);
        // The games begin at the initial position; an opening set up elsewhere cannot be one of them.
        for (const auto& tag : game.tags) {
            if (tag.first == "FEN" || tag.first == "SetUp") {
                error = number + " starts from a position of its own (" + tag.first + " tag)";
                return false;
            }
        }
        auto board = std::make_unique<Board>();
        std::vector<std::string> moves;
        const bool readable = playMoveText(game.moveText, *board, true,
                                           [&moves](const Move& move) { moves.push_back(moveToText(move)); });
        if (!readable) {
            // The callback has stored the plies already played, so after 12 good ones the message
            // names ply 13.
            error = number + " has a move that cannot be played (ply " + std::to_string(moves.size() + 1) + ")";
            return false;
        }
        openings.push_back(std::move(moves));
    }
    return true;
}

std::vector<std::string> pairStartMoves(const GameStarts& starts, int pair, std::uint32_t seed) {
    std::vector<std::string> moves;
    if (!starts.openings.empty()) {
        // Both numbers count from 1 and the list wraps round: with 4 openings and firstOpening 3,
        // pair 3 gives 2 + 2 = 4, and 4 % 4 picks index 0.
        const auto index = static_cast<std::size_t>(starts.firstOpening - 1) + static_cast<std::size_t>(pair - 1);
        moves = starts.openings[index % starts.openings.size()];
    }
    if (starts.randomPlies == 0) return moves;
    auto board = std::make_unique<Board>();
    for (const std::string& text : moves) {
        const Move move = parseMove(*board, text);
        assert(!move.isEmpty());  // readOpenings played every opening
        board->makeMove(move);
    }
    // A stream of its own: the process-wide one is the searches', and a pair's start must not
    // depend on what was drawn before it.
    std::seed_seq mixed{seed, static_cast<std::uint32_t>(pair)};
    std::mt19937 generator(mixed);
    for (int ply = 0; ply < starts.randomPlies; ++ply) {
        const auto list = board->generateMoves();
        // An opening may itself end in mate or stalemate, and the range below needs at least one
        // move.
        if (list->count == 0) break;
        std::uniform_int_distribution<int> pick(0, list->count - 1);
        const Move move = list->moves[pick(generator)];
        board->makeMove(move);
        // The move is recorded only after this test, so a ply that ends the game stays out of the
        // list.
        if (mateOrStalemate(*board) != inProgress) break;
        moves.push_back(moveToText(move));
    }
    return moves;
}

// An upper bound, since random plies can stop early: openings of 8 and 12 plies with 6 random ones
// give 18.
int longestStart(const GameStarts& starts) {
    std::size_t longest = 0;
    for (const auto& opening : starts.openings) longest = std::max(longest, opening.size());
    return static_cast<int>(longest) + starts.randomPlies;
}

}  // namespace qev
