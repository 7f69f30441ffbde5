// The static evaluation from the command line: one position's score, or its speed over a fixed set.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "board/Board.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationParameters.h"
#include "eval/Network.h"
#include "eval/NetworkFile.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "tools/NetworkOption.h"
#include "tools/SearchProfileOption.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"

namespace qev {

namespace {

// The knight term reads only the count; irreversible null records also keep any
// repetition scan from looking past them.
void fillHistory(Board& board, int plies) {
    // The caller's option range keeps plies between 0 and MaxGamePlies. The position itself is not
    // changed: the records get its one key, and their colours alternate from the side to move.
    for (int i = 0; i < plies; ++i) {
        // Clears whatever the slot held, so the fields not set below have their defaults.
        board.history[i] = HistoryEntry{};
        board.history[i].key = board.positionKey();
        board.history[i].move.colour = static_cast<std::int8_t>(i % 2 == 0 ? board.sideToMove : opponent(board.sideToMove));
        board.history[i].isNullMove = 1;
        board.history[i].isIrreversible = 1;
    }
    // Replaces the count left by loading the position, so --history gives the total and not an
    // addition.
    board.historyCount = plies;
}

// Indexed by the trace's term numbers, so the order must follow them. A name short would still
// compile and leave a null pointer for printf.
constexpr const char* TermNames[EvaluationTermCount] = {"material", "pawns", "knights", "bishops",
                                                        "rooks",    "en prise", "pins", "king"};

// Prints a row for each term and a row of totals, with the two halves of each term shown only for
// a tapered trace.
void printTerms(const EvaluationTrace& trace, int sideToMove) {
    if (trace.tapered) std::printf("phase %d of %d\n", trace.phase, FullPhase);
    if (trace.tapered)
        std::printf("%-10s %9s %9s %9s %9s %7s %7s\n", "term", "White mg", "White eg", "Black mg", "Black eg", "White", "Black");
    else std::printf("%-10s %7s %7s\n", "term", "White", "Black");
    int sums[5][2] = {};
    // Runs one round past the last term: the earlier rounds add up the sums, and the extra round
    // prints them as the total row.
    for (int term = 0; term <= EvaluationTermCount; ++term) {
        const bool total = term == EvaluationTermCount;
        // The first index is the kind of value: 0 middlegame, 1 endgame, 2 the term as it counts
        // in the score. The second is the colour, so White and Black must be 0 and 1.
        int values[3][2];
        for (int colour = White; colour <= Black; ++colour) {
            values[0][colour] = total ? sums[0][colour] : trace.middlegame[colour][term];
            values[1][colour] = total ? sums[1][colour] : trace.endgame[colour][term];
            values[2][colour] = total ? sums[2][colour] : trace.terms[colour][term];
            // The total row adds 0, as its values are the sums themselves.
            for (int kind = 0; kind < 3; ++kind) sums[kind][colour] += total ? 0 : values[kind][colour];
        }
        const char* name = total ? "total" : TermNames[term];
        if (trace.tapered)
            std::printf("%-10s %9d %9d %9d %9d %7d %7d\n", name, values[0][White], values[1][White], values[0][Black],
                        values[1][Black], values[2][White], values[2][Black]);
        else std::printf("%-10s %7d %7d\n", name, values[2][White], values[2][Black]);
    }
    // Taken from the trace and not worked out from the totals above. It is the side to move's
    // view, so the sign can differ from White's total minus Black's.
    std::printf("score %d (%s to move)\n", trace.score, sideToMove == White ? "White" : "Black");
}

// Sets up the position first, then an engine with the chosen weights and network, and asks one of
// two evaluations: the hand-made one, with its terms, or the network.
int runEval(int argc, char** argv) {
    std::optional<std::string> fen;
    int plies = 0;
    SearchProfile profile = SearchProfile::Designed;
    std::string weights, network;
    bool trace = false;
    ToolArguments arguments("eval",
                            "Prints the static evaluation from the side to move's view, in points (a pawn is 100).");
    arguments.optionalOperand("FEN", "the position as a FEN, in quotes (default: the initial position)", fen);
    arguments.option("history", "N", "plies taken as already played, 0 to 640 (default 0); the knight's closeness "
                     "weight reads them", plies, 0, MaxGamePlies);
    addSearchProfileOption(arguments, profile);
    arguments.option("weights", "FILE", "a weights file, as qev --weights takes it (default: the built-in weights)",
                     weights);
    addNetworkOption(arguments, network);
    arguments.flag("trace", "prints each term for each side (with the strong profile's hand-made evaluation, its "
                   "middlegame and endgame values and the phase that blends them), or the network's output and what "
                   "it reads, then the score", trace);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    // The designed profile never asks the network, so naming one with it is refused instead of
    // being silently ignored.
    if (!network.empty() && profile != SearchProfile::Strong) return arguments.fail("a network goes with --search strong");
    auto board = std::make_unique<Board>();
    if (!loadPosition(*board, fen ? fen->c_str() : nullptr)) return ToolUsageError;
    // Must follow the loading, since the records copy the loaded position's key and side to move.
    fillHistory(*board, plies);
    Engine engine;
    std::string error;
    if (!weights.empty() && !engine.loadWeights(weights, error)) return usageError("%s", error.c_str());
    if (const auto status = applyNetworkOption(engine, network)) return *status;
    Search& search = *engine.search;
    // The strong profile without a network uses the hand-made evaluation too, but in its tapered
    // form; the designed profile uses the plain one whether or not a network is loaded.
    if (profile == SearchProfile::Designed || !search.network()) {
        const bool tapered = profile == SearchProfile::Strong;
        // Made even without --trace, so the bare number and the traced score come from the same
        // calculation.
        const EvaluationTrace terms = search.evaluation->trace(*board, tapered);
        if (trace) printTerms(terms, board->sideToMove);
        else std::printf("%d\n", terms.score);
        return 0;
    }
    const int score = search.strongEvaluation(*board);
    if (trace) {
        // Counts the occupied squares, kings included, because that number selects the output
        // bucket.
        const int pieces = squares::squareCount(board->occupied());
        const int buckets = search.network()->buckets();
        // Buckets are numbered from 0 inside and from 1 in the text, so index 0 of 8 prints as 1
        // of 8.
        std::printf("network output %d (%s to move); it sees %d pieces, which choose its output bucket %d of %d\n",
                    score, board->sideToMove == White ? "White" : "Black", pieces, outputBucket(pieces, buckets) + 1,
                    buckets);
        // Repeats the output so that a trace ends in the same kind of score line as printTerms
        // writes.
        std::printf("score %d (%s to move)\n", score, board->sideToMove == White ? "White" : "Black");
    } else {
        std::printf("%d\n", score);
    }
    return 0;
}

// Openings, middlegames with both kings castled or not, endgames, crowds after promotions.
constexpr const char* SpeedPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 3 10",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P2PNP1/PBPNQPBP/R4RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
    "qqq1kqqq/q6q/8/8/8/8/Q6Q/QQQ1KQQQ w - - 0 1",
    "1k6/1pp5/p7/8/8/6P1/5PKP/8 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};
// Taken from the array, so a new position needs no other edit. It does change what is measured:
// rates from different sets do not compare.
constexpr int SpeedPositionCount = static_cast<int>(std::size(SpeedPositions));

// Measures the untapered hand-made evaluation with its default weights; no network or search takes
// part. The boards are built before the clock starts, so parsing the FENs is not counted.
int runEvalSpeed(int argc, char** argv) {
    int seconds = 3;
    ToolArguments arguments("evalspeed", "Prints the evaluations per second over a fixed set of positions.");
    arguments.optionalOperand("SECONDS", "how long to measure, 1 to 3600 (default 3)", seconds, 1, 3600);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::unique_ptr<Board> boards[SpeedPositionCount];
    for (int i = 0; i < SpeedPositionCount; ++i) {
        boards[i] = std::make_unique<Board>();
        if (!loadPosition(*boards[i], SpeedPositions[i])) return ToolUsageError;
    }
    const auto evaluation = std::make_unique<Evaluation>(EvaluationParameters{});

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    long long evaluations = 0;
    long long checksum = 0;  // printed, so the calls cannot be optimised away
    // The clock is read once per batch of 1000 rounds over the set, which keeps its cost out of
    // the rate. At least one batch runs, and the last one may end past the deadline.
    do {
        for (int round = 0; round < 1000; ++round) {
            for (const auto& board : boards) checksum += evaluation->evaluate(*board);
        }
        evaluations += 1000LL * SpeedPositionCount;
    } while (Clock::now() < deadline);
    // The time really spent, overrun included, and not the seconds asked for: 28000000 evaluations
    // in 3.5 seconds print as 8000000 a second.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%lld evaluations in %.2f s: %.0f evaluations/s (checksum %lld)\n", evaluations, elapsed,
                evaluations / elapsed, checksum);
    return 0;
}

// The usage text repeats the options declared in runEval by hand, so the two must be changed
// together.
const ToolRegistration evalRegistration{"eval",
    "eval [FEN] [--history N] [--search designed|strong] [--weights FILE] [--net FILE|none] [--trace]",
    "the static evaluation of a position", &runEval};
const ToolRegistration evalSpeedRegistration{"evalspeed", "evalspeed [SECONDS]",
    "evaluations per second over a fixed set of positions", &runEvalSpeed};

}  // namespace

}  // namespace qev
