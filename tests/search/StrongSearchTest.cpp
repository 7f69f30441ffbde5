#include <gtest/gtest.h>

#include <memory>

#include "board/Board.h"
#include "board/Random.h"
#include "search/Driver.h"
#include "search/Exchange.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

struct Found {
    Move move;
    int score;
    int depth;
};

Found strongSearch(const char* fen, int depthLimit, int timeLimit = 600000) {
    seedRandom(5);
    auto board = testing::boardFromFen(fen);
    Search search{EvaluationParameters()};
    search.setProfile(SearchProfile::Strong);
    const SearchOutcome outcome = iterativeDeepening(search, *board, timeLimit, depthLimit, {});
    return {outcome.move, outcome.move.orderMark, outcome.depth};
}

TEST(StrongSearch, MateDistancesAreExact) {
    struct Case {
        const char* fen;
        int movesToMate;  // positive: the side to move mates
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
        {"8/4P1k1/8/8/8/8/6K1/8 w - - 0 1", 7},
        {"r5k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Found found = strongSearch(c.fen, 20);
        EXPECT_EQ(mateInMoves(found.score), c.movesToMate) << found.score << " at depth " << found.depth;
    }
}

}  // namespace
}  // namespace qev
