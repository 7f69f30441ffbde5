/*
 * Runs one root search to a given depth and keeps the state around it: learnt history, hash table,
 * network and helper threads. searchIteration resets the per-call counters, picks the rules by
 * profile and, on completion, copies the first row of the variation table out as the result. The
 * clock checks end a call by throwing, and the handler takes moves back by ply, so ply must match
 * the moves on the board. Setters pass their value to the existing helpers; setThreads gives new
 * ones the current settings.
 */
#include "search/Search.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

#include "board/Board.h"
#include "board/Verification.h"
#include "eval/AccumulatorStack.h"
#include "eval/Network.h"
#include "search/HelperThread.h"

namespace qev {

// Counted from the clock's own epoch, so a result means something only against another result of
// this function, as a deadline is.
std::int64_t nowMilliseconds() {
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// The library may report 0 when it cannot tell, hence the floor of 1.
int hardwareThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

bool AspirationWindow::update(int depth, int score) {
    // Read before the counters below change: the score came from a search whose window was chosen
    // under the old counts.
    const bool searchedFullWindow = fullWindow();
    if (!searchedFullWindow && alpha >= score) {
        ++failLows;
        // The true score is at most this one, so the window opens downwards and closes just above
        // it: 50..150 with a score of 30 becomes -10000..31.
        alpha = -MateScore;
        beta = score + 1;
        return false;
    }
    if (!searchedFullWindow && beta <= score) {
        ++failHighs;
        alpha = score - 1;
        beta = MateScore;
        return false;
    }
    // Iterations deeper than the table keep its last, narrowest window.
    const int halfWidth = AspirationWindows[std::min<std::size_t>(depth, AspirationWindows.size() - 1)];
    // After depth 3 with a score of 40 the half-width is 66, so the next window is -26..106.
    alpha = score - halfWidth;
    beta = score + halfWidth;
    return true;
}

Search::Search(const EvaluationParameters& weights) : Search(weights, TaperedWeights::untapered(weights)) {}

Search::Search(const EvaluationParameters& weights, const TaperedWeights& tapered)
    : evaluation(std::make_unique<Evaluation>(weights, tapered)),
      hashTable(std::make_unique<HashTable>()),
      moveLists(std::make_unique<MoveList[]>(QuiescencePlyLimit)),
      table(hashTable.get()) {
    // Every row starts empty, so a table hit that copies a row never reads an unwritten length.
    for (int row = 0; row < MaxPly; ++row) pvLength[row] = row;
}

// hashTable stays null here, which is how the setters and searchIteration know that the table
// belongs to another search; that owner must outlive this one.
Search::Search(const EvaluationParameters& weights, const TaperedWeights& tapered, HashTable& shared)
    : evaluation(std::make_unique<Evaluation>(weights, tapered)),
      moveLists(std::make_unique<MoveList[]>(QuiescencePlyLimit)),
      table(&shared) {
    for (int row = 0; row < MaxPly; ++row) pvLength[row] = row;
}

// Out of line: the helpers' type is complete only here.
Search::~Search() = default;

// This thread counts as one, so helpers number from 1: a count of 4 on two hardware threads makes
// one helper and returns 2. The old helpers are destroyed first, with all they learnt.
int Search::setThreads(int count) {
    const int wanted = std::clamp(count, 1, hardwareThreads());
    helpers.clear();
    for (int number = 1; number < wanted; ++number) {
        helpers.push_back(std::make_unique<HelperThread>(*evaluation, *table, number));
        helpers.back()->search.setProfile(searchProfile);
        helpers.back()->search.setNetwork(strongNetwork);
        helpers.back()->search.setParameters(strongParameters);
    }
    return wanted;
}

void Search::prepareSearch() {
    if (searchProfile != SearchProfile::Strong) return;
    // Halving keeps old scores as a hint that new ones soon outweigh; integer division rounds
    // towards zero, so 1 and -1 both vanish. counterMoves are kept.
    for (auto& side : quietHistory)
        for (auto& from : side)
            for (int& score : from) score /= 2;
    for (auto& piece : captureHistory)
        for (auto& to : piece)
            for (int& score : to) score /= 2;
    for (auto& pair : killers) pair[0] = pair[1] = Move();
}

void Search::clearLearnt() {
    for (auto& side : quietHistory)
        for (auto& from : side)
            for (int& score : from) score = 0;
    for (auto& piece : captureHistory)
        for (auto& to : piece)
            for (int& score : to) score = 0;
    for (auto& pair : killers) pair[0] = pair[1] = Move();
    for (auto& side : counterMoves)
        for (auto& from : side)
            for (Move& move : from) move = Move();
    for (auto& helper : helpers) helper->search.clearLearnt();
}

void Search::setProfile(SearchProfile profile) {
    searchProfile = profile;
    // The table takes the profile's format, emptied when that changes.
    if (hashTable) hashTable->setStrongFormat(profile == SearchProfile::Strong);
    for (auto& helper : helpers) helper->search.setProfile(profile);
}

void Search::setParameters(const StrongParameters& parameters) {
    strongParameters = parameters;
    // The reductions are derived from the parameters, so the two must change together.
    reductions = reductionTable(parameters);
    for (auto& helper : helpers) helper->search.setParameters(parameters);
}

// The parameters are in hundredths. With a base of 50 and a divisor of 200, depth 8 and move 8
// give 0.5 + 2.08 * 2.08 / 2 = 2.66, cut to 2 plies.
Search::ReductionTable Search::reductionTable(const StrongParameters& parameters) {
    const double base = parameters[StrongParameter::ReductionBase] / 100.0;
    const double divisor = parameters[StrongParameter::ReductionDivisor] / 100.0;
    ReductionTable plies{};
    // Row and column 0 keep their zeros, since the logarithm of 0 is not finite.
    for (int depth = 1; depth < 64; ++depth)
        for (int moves = 1; moves < 64; ++moves)
            plies[depth][moves] = static_cast<std::int8_t>(base + std::log(depth) * std::log(moves) / divisor);
    return plies;
}

void Search::setNetwork(std::shared_ptr<const Network> network) {
    // The accumulators are the old network's.
    accumulators.reset();
    // The table's evaluations are the old network's.
    if (hashTable && network != strongNetwork) hashTable->clear();
    for (auto& helper : helpers) helper->search.setNetwork(network);
    // Moved last: the comparison above needs the old network, and the helpers need the pointer
    // still full.
    strongNetwork = std::move(network);
}

int Search::strongEvaluation(Board& board) {
    if (!strongNetwork) return evaluation->evaluateTapered(board);
    if (!accumulators) accumulators = std::make_unique<AccumulatorStack>(strongNetwork);
    return static_cast<int>(std::clamp<std::int64_t>(accumulators->evaluate(board), -NetworkScoreLimit, NetworkScoreLimit));
}

void Search::searchIteration(Board& board, int depth, int alpha, int beta, std::int64_t deadline) {
    ply = 0;
    maxPly = 0;
    nodes = 0;
    nextClockCheck = 0;
    verifyingNullMove = false;
    iterationDepth = depth;
    aborted = false;
    this->deadline = deadline;
    // The owner's table may have been replaced (resized) since the last call.
    if (hashTable) table = hashTable.get();
    // The root's accumulator from its pieces: the one every node of the search builds on.
    if (searchProfile == SearchProfile::Strong && strongNetwork) {
        if (!accumulators) accumulators = std::make_unique<AccumulatorStack>(strongNetwork);
        accumulators->refresh(board);
    }
    int score;
    try {
        score = searchProfile == SearchProfile::Strong ? alphaBetaWith<StrongRules>(board, depth, alpha, beta)
                                                       : alphaBetaWith<DesignedRules>(board, depth, alpha, beta);
    } catch (const Abort&) {
        // The board still holds the path of the abandoned nodes.
        aborted = true;
        // Each makeSearchMove raised ply by one, so counting it down to 0 restores the root
        // position. The previous variation is left as the last completed call wrote it.
        for (; ply > 0; --ply) board.unmakeMove();
        totalNodes += nodes;
        return;
    }
    totalNodes += nodes;
    std::copy(pv[0], pv[0] + MaxPly, previousPV);
    // The first move carries the root score to the reader of previousPV; MateScore fits in 16
    // bits.
    previousPV[0].orderMark = static_cast<std::int16_t>(score);
    previousPVLength = pvLength[0];
}

// Abandons the call by throwing Abort, so it may run only beneath searchIteration's handler. A
// call with NoDeadline ignores the node limit.
void Search::checkClock() {
    // A node limit costs a comparison, so it is checked at every node.
    if (nodeLimit > 0 && nodes >= nodeLimit && deadline != NoDeadline) throw Abort{};
    // The clock every 1024 moves only: reading it costs more than a node.
    if ((nodes & 1023) != 0) return;
    checkClockNow();
}

void Search::checkClockNow() {
    // A set stopFlag requires a set nodeCounter, which is not tested. This flag ends even a call
    // with NoDeadline. Relaxed order is enough, as no other data is published through either.
    if (stopFlag != nullptr) {
        nodeCounter->store(totalNodes + nodes, std::memory_order_relaxed);
        if (stopFlag->load(std::memory_order_relaxed)) throw Abort{};
    }
    if (nowMilliseconds() >= deadline) throw Abort{};
    // The request comes before the deadline test so that it is still asked when its answer will be
    // ignored.
    if (stopRequested && stopRequested() && deadline != NoDeadline) throw Abort{};
}

// Compacts in place: kept never passes i, so no unread move is overwritten. From a, b, c, d with b
// and d allowed, b and d remain and count is 2; an empty rootMoves empties the list.
void Search::filterRootMoves(MoveList& list) const {
    int kept = 0;
    for (int i = 0; i < list.count; ++i) {
        for (int j = 0; j < rootMoves.count; ++j) {
            if (sameMove(list.moves[i], rootMoves.moves[j])) {
                list.moves[kept++] = list.moves[i];
                break;
            }
        }
    }
    list.count = kept;
}

void Search::countMaterial(const Board& board) {
    evaluation->countNonPawnMaterial(board, nonPawnMaterial);
    // Verifying builds recount from the squares, kings included, to catch a total that has drifted
    // from the board.
    if constexpr (Verifying) {
        int walked[2] = {0, 0};
        for (int square = 0; square < 64; ++square) {
            const int colour = board.colours[square];
            if (colour != Empty && board.pieces[square] != Pawn) walked[colour] += evaluation->pieceValue[board.pieces[square]];
        }
        if (walked[White] != nonPawnMaterial[White] || walked[Black] != nonPawnMaterial[Black]) {
            verificationFailed(board, "countMaterial", "the material differs from the square walk");
        }
    }
}

void Search::makeSearchMove(Board& board, const Move& move) {
    board.makeMove(move);
    ++nodes;
    ++ply;
    maxPly = std::max(maxPly, ply);
}

// Undoes the last makeSearchMove; nodes and maxPly stay, as they measure work done.
void Search::unmakeSearchMove(Board& board) {
    board.unmakeMove();
    --ply;
}

void Search::updatePV(const Move& move) {
    const int p = ply;
    // Quiescence nodes past the last row record no variation.
    if (p >= MaxPly) return;
    pv[p][p] = move;
    // pvLength holds the column after the last move, not a count. At ply 2 with pvLength[3] = 5,
    // columns 3 and 4 are copied up and pvLength[2] becomes 5. The last row has no child row to
    // read.
    const int end = p + 1 < MaxPly ? pvLength[p + 1] : MaxPly;
    for (int j = p + 1; j < end; ++j) pv[p][j] = pv[p + 1][j];
    pvLength[p] = end;
}

}  // namespace qev
