#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "board/Board.h"
#include "board/Random.h"
#include "search/Driver.h"
#include "search/Exchange.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

constexpr int NoTimeLimitForTests = 600000;

struct Found {
    Move move;
    int score;
    int depth;
};

Found strongSearch(const char* fen, int depthLimit, int timeLimit = NoTimeLimitForTests) {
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

// The gain of a capture and the best exchange after it, by the cheapest piece each time.
TEST(StrongSearch, StaticExchange) {
    struct Case {
        const char* fen;
        const char* move;
        int gain;
    };
    const Case cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},             // an undefended pawn
        {"4k3/2p5/3p4/8/8/8/3Q4/4K3 w - - 0 1", "d2d6", -800},          // the queen for a defended pawn
        {"4k3/2p5/3p4/8/8/8/3R4/3RK3 w - - 0 1", "d2d6", -300},         // rook for two pawns, the second rook retakes
        {"4k3/8/2p5/3p4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 100},         // pawn for pawn, then bishop for pawn
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},           // x-ray: the rook behind counts
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Q", 800},               // a promotion none can take
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Q", -100},            // a promotion taken at once
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", 100},             // en passant
        {"4k3/8/8/5n2/8/8/8/4K1R1 w - - 0 1", "g1g3", -500},            // a quiet move onto a knight's square
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = testing::boardFromFen(c.fen);
        const Move move = parseMove(*board, c.move);
        ASSERT_FALSE(move.isEmpty());
        EXPECT_EQ(staticExchange(*board, move), c.gain);
    }
    // The test against a threshold agrees with the exchange for every move of these positions.
    for (const char* fen : testing::PerftPositions) {
        auto board = testing::boardFromFen(fen);
        const auto list = board->generateMoves();
        for (int i = 0; i < list->count; ++i) {
            const Move& move = list->moves[i];
            const int exchange = staticExchange(*board, move);
            for (int threshold = -1000; threshold <= 1000; threshold += 50) {
                for (const int t : {threshold, exchange, exchange + 1}) {
                    EXPECT_EQ(exchangeAtLeast(*board, move, t), exchange >= t) << fen << " " << moveToText(move) << " " << t;
                }
            }
        }
    }
}

// One strong node at ply 1, with a null window above alpha, in an iteration of the same depth;
// the search's nodes count the moves made under it.
int searchBelowTheRoot(Search& search, Board& board, int depth, int alpha) {
    search.setProfile(SearchProfile::Strong);
    search.ply = 1;
    search.nodes = 0;
    search.iterationDepth = depth;
    search.deadline = NoDeadline;
    return search.alphaBetaWith<StrongRules>(board, depth, alpha, alpha + 1);
}

// Reverse futility: far above beta near the frontier the static evaluation is the answer, with
// no move searched; never in check, where the evaluation means nothing.
TEST(StrongSearch, ReverseFutilityCutsOffOnlyOutOfCheck) {
    struct Case {
        const char* fen;
        bool cutoff;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", true},    // two queens up, quiet
        {"4k3/8/8/8/8/8/8/QQ1rK3 w - - 0 1", false},  // two queens up, in check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = testing::boardFromFen(c.fen);
        Search search{EvaluationParameters()};
        const int score = searchBelowTheRoot(search, *board, 3, 0);
        EXPECT_GE(score, 1);
        EXPECT_EQ(search.nodes == 0, c.cutoff) << search.nodes;
        if (c.cutoff) {
            EXPECT_EQ(score, search.evaluation->evaluate(*board));
        }
    }
}

// Futility and late-move pruning: at the frontier, far below alpha, only the first quiet move is
// searched; in check every evasion is.
TEST(StrongSearch, FrontierPruningSparesEvasions) {
    struct Case {
        const char* fen;
        std::int64_t movesSearched;
    };
    const Case cases[] = {
        {"7k/6r1/7q/8/8/8/8/1K6 w - - 0 1", 1},  // four quiet king moves, a queen and a rook down
        {"7k/6r1/1q6/8/8/8/8/1K6 w - - 0 1", 4},  // the same in check: four evasions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = testing::boardFromFen(c.fen);
        Search search{EvaluationParameters()};
        EXPECT_EQ(searchBelowTheRoot(search, *board, 1, 0), 0);
        // Black has nothing to capture after any of them, so each searched move is one node.
        EXPECT_EQ(search.nodes, c.movesSearched);
    }
}

// Exchange pruning: at the frontier, with the evaluation a little below alpha (too little for
// futility), the five quiet moves are searched, and of the knight's two captures of defended
// pawns only the one that checks (Nxb6+ axb6).
TEST(StrongSearch, LosingCapturesAtTheFrontierAreNotSearched) {
    auto board = testing::boardFromFen("N7/p1pk4/1p6/8/8/8/6PP/7K w - - 0 1");
    Search search{EvaluationParameters()};
    const int belowFutility = StrongParameters().futilityMargin(1) - 10;
    searchBelowTheRoot(search, *board, 1, search.evaluation->evaluate(*board) + belowFutility);
    // Black has no capture after any quiet move, so each is one node.
    EXPECT_EQ(search.nodes, 5 + 2);
}

// Singular extension: after a search that leaves the capture of the queen in the table as the
// node's best, the next search one ply deeper tests the other moves against a window below its
// score. When Rxa5 alone wins the queen they all fall short and it is extended; when the bishop
// can take the queen too, the other capture holds the window and nothing is.
TEST(StrongSearch, SingularTableMoveIsExtended) {
    struct Case {
        const char* fen;
        bool extended;
    };
    const Case cases[] = {
        {"6k1/5pp1/7p/q7/8/8/5PPP/R5K1 w - - 0 1", true},
        {"3B2k1/5pp1/7p/q7/8/8/5PPP/R5K1 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = testing::boardFromFen(c.fen);
        Search search{EvaluationParameters()};
        searchBelowTheRoot(search, *board, 7, 0);
        const HashEntry* entry = search.table->probeStrong(board->positionKey());
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(moveToText(entry->move()).substr(2), "a5");  // a capture of the queen
        const std::int64_t before = search.singularExtensions;
        searchBelowTheRoot(search, *board, 8, 0);
        EXPECT_EQ(search.singularExtensions > before, c.extended) << search.singularExtensions - before;
    }
}

// Zugzwang: White, a knight against a bishop, would hold if it could pass, but every move lets
// Black mate on g2. Far above beta and deep enough to try a null move, the node must still
// fail low: with so little material the null move's cutoff is verified by a real search.
TEST(StrongSearch, NullMoveCutoffIsVerifiedInZugzwang) {
    auto board = testing::boardFromFen("8/8/8/8/7N/6p1/5k2/5b1K w - - 0 1");
    Search search{EvaluationParameters()};
    const int alpha = -1000;
    ASSERT_GT(search.evaluation->evaluate(*board), alpha + 1);
    EXPECT_LE(searchBelowTheRoot(search, *board, 8, alpha), alpha);
}

// No random tie-break: the same search twice, with the generator in another state, is the same
// move for move and node for node. One board for both, as the generator also draws its keys,
// and the table's collisions follow the keys.
TEST(StrongSearch, IsDeterministic) {
    auto board = testing::boardFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    std::int64_t nodes[2];
    Move moves[2];
    for (int run = 0; run < 2; ++run) {
        seedRandom(static_cast<unsigned>(run * 977 + 1));
        Search search{EvaluationParameters()};
        search.setProfile(SearchProfile::Strong);
        moves[run] = iterativeDeepening(search, *board, NoTimeLimitForTests, 8, {}).move;
        nodes[run] = search.totalNodes;
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(moveToText(moves[0]), moveToText(moves[1]));
}

// The tunable constants are the search's own: other values search other trees, and the
// shipped ones give what a search that was never given any gives.
TEST(StrongSearch, ReadsItsTunableConstants) {
    auto board = testing::boardFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const auto nodes = [&board](const StrongParameters* parameters) {
        seedRandom(1);
        Search search{EvaluationParameters()};
        search.setProfile(SearchProfile::Strong);
        if (parameters != nullptr) search.setParameters(*parameters);
        iterativeDeepening(search, *board, NoTimeLimitForTests, 9, {});
        return search.totalNodes;
    };
    const StrongParameters shipped;
    StrongParameters other;
    other[StrongParameter::ReductionDivisor] = 150;
    other[StrongParameter::DeltaMargin] = 50;
    EXPECT_EQ(nodes(&shipped), nodes(nullptr));
    EXPECT_NE(nodes(&other), nodes(nullptr));
}

TEST(StrongSearch, TunableConstantsAsText) {
    std::string error;
    const StrongParameters shipped;
    const auto all = readStrongParameterList(strongParameterList(shipped), error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(*all, shipped);
    const auto some = readStrongParameterList("DeltaMargin=0,ReverseFutilityMargin=250", error);
    ASSERT_TRUE(some) << error;
    EXPECT_EQ((*some)[StrongParameter::DeltaMargin], 0);
    EXPECT_EQ((*some)[StrongParameter::ReverseFutilityMargin], 250);
    EXPECT_EQ((*some)[StrongParameter::LateMoveCount1], shipped[StrongParameter::LateMoveCount1]);
    const std::pair<const char*, const char*> bad[] = {
        {"DeltaMargin=-1", "search parameter DeltaMargin needs a whole number from 0 to 600"},
        {"DeltaMargin=1.5", "search parameter DeltaMargin needs a whole number from 0 to 600"},
        {"DeltaMargin", "search parameter DeltaMargin needs a whole number from 0 to 600"},
        {"DeltaMargin=1,DeltaMargin=1", "search parameter DeltaMargin given twice"},
        {"DeltaMargin=1,", "unknown search parameter \"\""},
        {"Margin=1", "unknown search parameter \"Margin\""},
    };
    for (const auto& [text, message] : bad) {
        EXPECT_FALSE(readStrongParameterList(text, error)) << text;
        EXPECT_EQ(error, message);
    }
}

// A depth is started only within the aim: with an aim of a millisecond, the first depth alone.
TEST(StrongSearch, StartsNoDepthPastItsAim) {
    auto board = testing::boardFromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    Search search{EvaluationParameters()};
    search.setProfile(SearchProfile::Strong);
    SearchLimits limits;
    limits.timeLimit = NoTimeLimitForTests;
    limits.depthLimit = 30;
    limits.softTimeLimit = 1;
    const SearchOutcome outcome = iterativeDeepening(search, *board, limits, {});
    EXPECT_EQ(outcome.depth, 1);
    EXPECT_FALSE(outcome.aborted);
    limits.softTimeLimit = 0;
    EXPECT_EQ(iterativeDeepening(search, *board, limits.timeLimit, 5, {}).depth, 5);
}

}  // namespace
}  // namespace qev
