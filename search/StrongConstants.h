#pragma once
// The strong search's constants, in one place so that they can be read and tuned together: each
// with the chess idea of the rule that reads it. The clock's are in search/TimeControl.cpp.

namespace qev {

// Reverse futility: a node whose static evaluation beats beta by this much a ply of depth left
// is taken as a cutoff; only near the frontier, where the margin covers what a few plies can change.
inline constexpr int ReverseFutilityDepth = 6, ReverseFutilityMargin = 85;
// Futility: a quiet move that does not check, at a node whose evaluation plus the margin of
// its depth stays at or below alpha, is not searched: it would need to win material to matter.
inline constexpr int FutilityDepth = 3;
inline constexpr int FutilityMargin[FutilityDepth + 1] = {0, 130, 260, 400};
// Late-move pruning: near the frontier, quiet moves after this many searched ones (the order
// puts the promising first) are not searched at all.
inline constexpr int LateMovePruningDepth = 3;
inline constexpr int LateMoveCount[LateMovePruningDepth + 1] = {0, 5, 8, 13};
// Exchange pruning: near the frontier a capture that loses more than this much a ply of depth,
// or a quiet move that puts a piece where it is lost for this much a ply, is not searched.
inline constexpr int ExchangePruningDepth = 4, CaptureLossMargin = 100, QuietLossMargin = 60;
// Late-move reductions: quiet moves after the first few are searched this much shallower, more
// the deeper the node and the later the move (ReductionBase + ln(depth) ln(moves) / ReductionDivisor
// plies); one that beats alpha is searched again in full.
inline constexpr int ReductionMinDepth = 3, ReductionFirstMoves = 3;
inline constexpr double ReductionBase = 0.75, ReductionDivisor = 2.25;
// Singular extension: from this depth, a table move whose lower bound is at most this many
// plies shallower is tested by a search of the other moves at half the depth against a
// window this far below its score a ply of depth; if they all fail low, it alone holds the
// position and is searched a ply deeper. If they hold the lowered window and it is above
// beta, several moves refute the position: a cutoff (multi-cut).
inline constexpr int SingularDepth = 8, SingularTableDepth = 3, SingularMargin = 2;
// Internal iterative reduction: from this depth, a node with no table move is searched a ply
// shallower, so the next visit finds a move to try first at the full depth.
inline constexpr int ReductionWithoutTableMove = 4;
// A late quiet move's reduction falls by a ply for this much history (the sum of its
// history and continuation histories), and rises by one as much for bad history.
inline constexpr int HistoryReductionScale = 8192, HistoryReductionLimit = 2;
// The null move's reduction grows with the depth left.
inline constexpr int NullMoveBaseReduction = 3, NullMoveDepthDivisor = 4;
inline int strongNullMoveDepth(int depth) { return depth - NullMoveBaseReduction - depth / NullMoveDepthDivisor; }
// Below this much material besides pawns and king a null move's cutoff is verified by a real
// search: zugzwang is common there.
inline constexpr int NullVerificationMaterial = 1000, NullVerificationDepth = 6;

// Quiescence: a capture that, with the victim's value and this margin, still leaves the stand-pat
// score below alpha cannot raise it, and is not searched.
inline constexpr int DeltaMargin = 200;

// The histories (quiet, continuation and capture) stay within this bound: each update moves a
// score part of the way there, by the depth squared up to HistoryBonusLimit.
inline constexpr int HistoryBound = 16384, HistoryBonusLimit = 400;
// A capture's key: the victim (and a promotion's piece) by its value first, so that no history
// reorders victims of different worth; then the cheaper attacker, and what the history learnt.
inline constexpr int VictimWeight = 64, AttackerWeight = 16, CaptureHistoryDivisor = 16;
static_assert(HistoryBound / CaptureHistoryDivisor + 5 * AttackerWeight < 200 * VictimWeight);

}  // namespace qev
