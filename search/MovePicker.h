#pragma once

#include <cstdint>

#include "board/Board.h"
#include "board/Move.h"
#include "board/MoveList.h"

namespace qev {

class Search;

// The strong search's moves one at a time, each stage generated only once the moves before it
// have not cut the node off (most nodes cut off at the first or second move): the table's move;
// the captures and promotions that do not lose material, the most valuable victim first, then by
// attacker and capture history; the killers and the counter-move; the other quiet moves by
// history; last the captures that lose material. Each legal move comes once, in check too.
//
// Started on a node, it lives in the node's frame and keeps the node's pins and checks, which
// the searches of its children overwrite on the board. The list is the ply's own.
class MovePicker {
public:
    MovePicker() {}
    // A node of the main search, in check or not. The table's move may be stale (another
    // position's), or empty.
    void startNode(Search& search, Board& board, MoveList& list, const Move& tableMove, int ply);
    // A list generated already (the root's, filtered as a GUI asks): the same order over its moves.
    void startList(Search& search, Board& board, MoveList& list, const Move& tableMove, int ply);
    // A quiescence node: every evasion in check, ordered as in the main search; otherwise the
    // captures, by their key alone, the losing ones among them for the caller to find.
    void startQuiescence(Search& search, Board& board, MoveList& list, bool inCheck);

    // A capture or promotion that loses material by exchange; most need no exchange computed.
    static bool losesMaterial(const Board& board, const Move& move);

    // The next move, with its fields as generated; false once none is left.
    bool next(Move& move);
    // From now on the quiet moves that give no check are left out: the search prunes them all.
    void skipQuietMoves() { skipQuiets = true; }

private:
    // Each stage is entered once, when the one before it has nothing left.
    enum class Stage : std::uint8_t { TableMove, Captures, GoodCaptures, Killers, Quiets, LosingCaptures, Done };

    void start(Search& search, Board& board, MoveList& list, int ply);
    // Moves every capture and promotion of the list before its other moves.
    void partition();
    // The best scored move of the region from current to end, brought to current.
    void bringBest();
    // Whether the move was yielded already, as the table's move or a killer.
    bool yielded(const Move& move) const;
    // The list's move that is the same move, from that place on; the all-zero move when none is.
    Move findInList(const Move& move, int from) const;
    bool nextKiller(Move& move);

    Search* search = nullptr;
    Board* board = nullptr;
    MoveList* list = nullptr;
    Board::LegalityInfo legality;
    Stage stage = Stage::Done;
    bool generated = false;     // the whole list is there from the start
    bool lazyLegality = false;  // one stage only: its generation finds the pins and checks
    bool killersWanted = false;
    bool quietsWanted = false;
    bool exchangeOrder = false;  // the losing captures and promotions wait for the last stage
    bool skipQuiets = false;
    int ply = 0;
    Move tableMove;
    // The killers and the counter-move, in their order, and those of them that were yielded.
    Move candidates[3];
    int candidateCount = 0, candidateIndex = 0;
    Move specials[3];
    int specialCount = 0;
    // The list holds the losing captures in [0, losingEnd), the captures and promotions in
    // [0, noisyEnd) and the quiet moves from quietStart; the stage picks from [current, end).
    int noisyEnd = 0, quietStart = 0, losingEnd = 0, current = 0, end = 0;
    int scores[MoveListCapacity];
};

}  // namespace qev
