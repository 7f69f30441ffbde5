#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/Move.h"
#include "board/MoveList.h"
#include "board/Random.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationParameters.h"
#include "eval/EvaluationTables.h"
#include "search/HashTable.h"
#include "search/MoveOrdering.h"
#include "search/SearchProfile.h"
#include "search/SearchRules.h"
#include "search/StrongConstants.h"

namespace qev {

class AccumulatorStack;
class Board;
class HelperThread;
class Network;

// Scores are from the side to move's view; a pawn is 100.
inline constexpr int MateScore = 10000;
// A root score beyond this band is a forced mate and ends the iterations.
inline constexpr int MateBand = 9000;
// Rows of the principal-variation table: the full-width search stops at ply 99.
inline constexpr int MaxPly = 100;
// The quiescence search stands pat here, so the path never outgrows the board's history.
inline constexpr int QuiescencePlyLimit = 500;
static_assert(MaxGamePlies + QuiescencePlyLimit + 1 <= HistoryCapacity);
// The deepest ply the full-width search still searches: its children at ply 99 have the
// last row of the variation table.
inline constexpr int LastSearchedPly = 98;
// A mate or stalemate found at a node is stored this deep, enough to answer any probe of a
// search within the usual depth limit.
inline constexpr int GameEndStoredDepth = 12;
// The side to move tries a null move only with more than this in pieces (king included):
// the evaluation's endgame threshold, below which zugzwang is common.
inline constexpr int NullMoveMaterial = tables::EndgameMaterial;
// The largest static score that is no mate: a network's output is clamped to it, so no weights
// can make the search take a position for a mate.
inline constexpr int NetworkScoreLimit = MateBand - 1;
// A null-move score below this means the opponent threatens mate.
inline constexpr int MateThreatBound = -4999;

// A mate score counts from the root in the search and from the node in the strong profile's
// table, so a mate found through a transposition keeps its true distance.
inline int toTable(int score, int ply) { return score > MateBand ? score + ply : score < -MateBand ? score - ply : score; }
inline int fromTable(int score, int ply) { return score > MateBand ? score - ply : score < -MateBand ? score + ply : score; }

// Stands in for the deadline of a call that must complete.
inline constexpr std::int64_t NoDeadline = INT64_MAX;

// Half-width of the root window after a completed iteration, by that iteration's depth.
inline constexpr std::array<int, 24> AspirationWindows = {100, 100, 100, 66, 50, 50, 33, 20, 20, 20, 20, 20,
                                                          20,  20,  20,  20, 20, 20, 20, 20, 20, 20, 20, 20};

// The threads a parallel search may use: one per hardware thread (at least one).
int hardwareThreads();

// Milliseconds of a monotonic clock: never wraps and never steps back.
std::int64_t nowMilliseconds();

// The root window of iterative deepening with its fail counters, which a think never resets.
struct AspirationWindow {
    int alpha = -MateScore;
    int beta = MateScore;
    int failLows = 0;
    int failHighs = 0;

    // Once both kinds have failed at least twice the root call searches the full window, and
    // its score is accepted whatever the narrow window said: a score that sits on a bound can
    // otherwise fail low and high in turn for ever at one depth.
    bool fullWindow() const { return failLows >= 2 && failHighs >= 2; }
    int searchAlpha() const { return fullWindow() ? -MateScore : alpha; }
    int searchBeta() const { return fullWindow() ? MateScore : beta; }
    // Takes the root score of a call at this depth; true when the next depth is due,
    // false when the same depth is to be searched again with the widened window.
    bool update(int depth, int score);
};

class Search {
public:
    // The strong profile plays the designed weights in both halves unless given its own.
    explicit Search(const EvaluationParameters& weights);
    Search(const EvaluationParameters& weights, const TaperedWeights& tapered);
    // A helper thread's search: it owns no table and searches the one it is given.
    Search(const EvaluationParameters& weights, const TaperedWeights& tapered, HashTable& shared);
    virtual ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // One root search; the outcome is in previousPV, previousPVLength and aborted.
    void searchIteration(Board& board, int depth, int alpha, int beta, std::int64_t deadline);
    // The searches of one profile's rules; alphaBeta and quiesce are the designed ones.
    template <typename Rules>
    int alphaBetaWith(Board& board, int depth, int alpha, int beta);
    template <typename Rules>
    int quiesceWith(Board& board, int alpha, int beta);
    int alphaBeta(Board& board, int depth, int alpha, int beta) { return alphaBetaWith<DesignedRules>(board, depth, alpha, beta); }
    int quiesce(Board& board, int alpha, int beta) { return quiesceWith<DesignedRules>(board, alpha, beta); }
    void updatePV(const Move& move);
    void orderMoves(MoveList& list, int ply, std::uint64_t key);

    Move pv[MaxPly][MaxPly];
    int pvLength[MaxPly];
    bool followPV = false;
    int nonPawnMaterial[2] = {0, 0};
    int iterationDepth = 0;
    std::unique_ptr<Evaluation> evaluation;
    std::int64_t deadline = 0;
    bool aborted = false;
    Move previousPV[MaxPly];
    int previousPVLength = 0;
    int ply = 0;
    int maxPly = 0;
    // Moves made in the current call; 64 bits so a long search cannot overflow it.
    std::int64_t nodes = 0;
    std::unique_ptr<HashTable> hashTable;
    // Moves made by every call since construction: the bench's signature.
    std::int64_t totalNodes = 0;
    // The move list of each ply, made once: a node's list lives until it returns, and its
    // children use the rows below. Quiescence nodes stop generating at QuiescencePlyLimit.
    std::unique_ptr<MoveList[]> moveLists;
    // Asked at each clock check; true ends the search as the deadline does. A call that
    // must complete (NoDeadline) still asks, so the asker can read its input, but goes on.
    std::function<bool()> stopRequested;
    // The root move being searched, for a GUI that asks how far the search has come.
    struct RootProgress {
        int number = 0;  // from 1
        int count = 0;   // the moves the root searches
        Move move;
    } rootProgress;
    // The moves the subtree of the strong root's best move took in the current call: how clear
    // that move is, which the clock reads. 0 while no move has raised alpha.
    std::int64_t bestMoveNodes = 0;
    // Moves of the current call after which it is abandoned, checked with the clock at every
    // node of the main search; 0 for no limit. A call that must complete goes on.
    std::int64_t nodeLimit = 0;
    // When rootFiltered, the root searches only the moves of rootMoves (a GUI's choice of
    // moves, or those left for the next line of several), and neither takes a cutoff from
    // the table nor stores its score there, as that score is not the position's.
    bool rootFiltered = false;
    MoveList rootMoves;

    // What the searches use: the table (hashTable, or the shared one of a helper), the history
    // scores and the generator of the tie-breaks. The main search's are the program-wide ones.
    HashTable* table = nullptr;
    HistoryTable* history = &historyScores;
    std::uint32_t* randomState = &processRandomState();
    // A helper's only links to the main thread: the flag that ends its search at the next
    // clock check, and where it publishes its node count there. Null for the main search.
    const std::atomic<bool>* stopFlag = nullptr;
    std::atomic<std::int64_t>* nodeCounter = nullptr;
    // Off while helpers run: their entries for the root would end the main thread's call
    // without a root move of its own (a bound cuts off before any move is recorded).
    bool rootCutoffs = true;

    // The rules of every later search, this thread's and its helpers'. Not while a search runs.
    SearchProfile profile() const { return searchProfile; }
    void setProfile(SearchProfile profile);
    // The strong profile's tunable constants, this thread's and its helpers'. Not while a search runs.
    const StrongParameters& parameters() const { return strongParameters; }
    void setParameters(const StrongParameters& parameters);

    // What the strong profile learns while it searches, this thread's own: the quiet moves'
    // history (bounded), two killer moves a ply, and the answer that refuted each move.
    HistoryTable quietHistory = {};
    Move killers[MaxPly][2];
    Move counterMoves[2][64][64];
    // The quiet move's score for the order and the reductions: its history.
    int quietOrderScore(const Move& move) const;
    // A move that the node at its ply leaves out: the search that tests whether the table's
    // move is singular. Such a node neither takes nor leaves table entries.
    Move excludedMove[MaxPly];
    // Table moves extended as singular, counted since construction.
    std::int64_t singularExtensions = 0;
    // The captures' history (bounded as the quiet one): by moving piece, target and victim.
    int captureHistory[6][64][6] = {};
    // The strong order's keys: a capture or promotion's by victim, promotion, attacker and
    // capture history; a quiet move's by what the search learnt of it.
    int captureOrderScore(const Move& move) const;
    // Before each search of a position: the strong profile's history weighs the new search
    // more, and killers of other positions are forgotten. The designed search keeps all.
    void prepareSearch();
    // For a new game: the strong profile starts from nothing learnt.
    void clearLearnt();

    // The threads beside this one that a parallel search runs (none: one thread).
    int threads() const { return static_cast<int>(helpers.size()) + 1; }
    // From 1 to hardwareThreads(); returns the count set.
    int setThreads(int count);
    std::vector<std::unique_ptr<HelperThread>> helpers;
    // Moves made by the helpers of every search since construction.
    std::int64_t helperNodes = 0;

    // The strong profile's network, which the helpers share, read only; null for the hand-made
    // tapered evaluation. Not while a search runs.
    void setNetwork(std::shared_ptr<const Network> network);
    const std::shared_ptr<const Network>& network() const { return strongNetwork; }
    // The strong profile's static evaluation, from the side to move's view: the network's,
    // within NetworkScoreLimit, when one is set, the tapered evaluation otherwise.
    int strongEvaluation(Board& board);
    // This thread's accumulators, made at its first evaluation by a network.
    std::unique_ptr<AccumulatorStack> accumulators;

private:
    SearchProfile searchProfile = SearchProfile::Designed;
    StrongParameters strongParameters;
    // The late-move reduction in plies by depth and moves searched (both up to 63), of the parameters.
    using ReductionTable = std::array<std::array<std::int8_t, 64>, 64>;
    static ReductionTable reductionTable(const StrongParameters& parameters);
    ReductionTable reductions = reductionTable(StrongParameters());
    std::shared_ptr<const Network> strongNetwork;
    // Thrown at the clock check and caught in searchIteration, which takes back the path.
    struct Abort {};

    void checkClock();
    // The clock check itself, past the count of moves that spaces the checks.
    void checkClockNow();
    // The strong search checks once this many moves have been made in the call.
    std::int64_t nextClockCheck = 0;
    // Set for the search that verifies a null move's cutoff, whose node must not pass again.
    bool verifyingNullMove = false;
    // A quiet move that refuted the position: its history rises, the quiet moves tried before it fall.
    void rewardQuietMove(const Board& board, const Move& move, int depth, const Move* tried, int triedCount);
    // At any cutoff the captures tried before it lose capture history; a capture that cut off gains.
    void rewardCaptures(const Move& move, int depth, const Move* tried, int triedCount);
    // A move of either search: counted, and the deepest ply kept.
    void makeSearchMove(Board& board, const Move& move);
    void unmakeSearchMove(Board& board);
    void countMaterial(const Board& board);
    // Keeps, in their order, the moves of the list that rootMoves holds.
    void filterRootMoves(MoveList& list) const;
};

}  // namespace qev
