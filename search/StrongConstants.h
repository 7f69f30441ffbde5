#pragma once
// The strong search's constants, in one place so that they can be read and tuned together: each
// with the chess idea of the rule that reads it. Those a tuner may move are StrongParameter's,
// their defaults in TunableConstants below; the clock's are in search/TimeControl.cpp.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qev {

// The tunable constants; each rule below that reads one names it.
enum class StrongParameter : int {
    ReverseFutilityMargin,
    FutilityMargin1,
    FutilityMargin2,
    FutilityMargin3,
    LateMoveCount1,
    LateMoveCount2,
    LateMoveCount3,
    CaptureLossMargin,
    QuietLossMargin,
    ReductionBase,     // hundredths of a ply
    ReductionDivisor,  // hundredths
    HistoryReductionScale,
    DeltaMargin,
    Count
};
inline constexpr int StrongParameterCount = static_cast<int>(StrongParameter::Count);

// A tunable constant's name (as the tuner's files and worker commands write it), its value as
// shipped, the range a tuner keeps it in, and the size of the tuner's last perturbation.
struct TunableConstant {
    const char* name;
    int value;
    int low;
    int high;
    double step;
};

// Reverse futility: a node whose static evaluation beats beta by this much a ply of depth left
// is taken as a cutoff; only near the frontier, where the margin covers what a few plies can change.
// The margin a ply is ReverseFutilityMargin.
inline constexpr int ReverseFutilityDepth = 6;
// Futility: a quiet move that does not check, at a node whose evaluation plus the margin of
// its depth stays at or below alpha, is not searched: it would need to win material to matter.
// The margins of depths 1 to 3 are FutilityMargin1 to 3.
inline constexpr int FutilityDepth = 3;
// Late-move pruning: near the frontier, quiet moves after this many searched ones (the order
// puts the promising first) are not searched at all: LateMoveCount1 to 3 at depths 1 to 3.
inline constexpr int LateMovePruningDepth = 3;
// Exchange pruning: near the frontier a capture that loses more than this much a ply of depth,
// or a quiet move that puts a piece where it is lost for this much a ply, is not searched.
// The margins are CaptureLossMargin and QuietLossMargin.
inline constexpr int ExchangePruningDepth = 4;
// Late-move reductions: quiet moves after the first few are searched this much shallower, more
// the deeper the node and the later the move (ReductionBase + ln(depth) ln(moves) / ReductionDivisor
// plies); one that beats alpha is searched again in full.
inline constexpr int ReductionMinDepth = 3, ReductionFirstMoves = 3;
// Singular extension: from this depth, a table move whose lower bound is at most this many
// plies shallower is tested by a search of the other moves at half the depth against a
// window this far below its score a ply of depth; if they all fail low, it alone holds the
// position and is searched a ply deeper. If they hold the lowered window and it is above
// beta, several moves refute the position: a cutoff (multi-cut).
inline constexpr int SingularDepth = 8, SingularTableDepth = 3, SingularMargin = 2;
// Internal iterative reduction: from this depth, a node with no table move is searched a ply
// shallower, so the next visit finds a move to try first at the full depth.
inline constexpr int ReductionWithoutTableMove = 4;
// A late quiet move's reduction falls by a ply for this much history, and rises by one as much
// for bad history.
// The history of a ply is HistoryReductionScale.
inline constexpr int HistoryReductionLimit = 2;
// The null move's reduction grows with the depth left.
inline constexpr int NullMoveBaseReduction = 3, NullMoveDepthDivisor = 4;
inline int strongNullMoveDepth(int depth) { return depth - NullMoveBaseReduction - depth / NullMoveDepthDivisor; }
// Below this much material besides pawns and king a null move's cutoff is verified by a real
// search: zugzwang is common there.
inline constexpr int NullVerificationMaterial = 1000, NullVerificationDepth = 6;

// Quiescence: a capture that, with the victim's value and this margin, still leaves the stand-pat
// score below alpha cannot raise it, and is not searched: the margin is DeltaMargin.

// The histories (quiet and capture) stay within this bound: each update moves a
// score part of the way there, by the depth squared up to HistoryBonusLimit.
inline constexpr int HistoryBound = 16384, HistoryBonusLimit = 400;
// A capture's key: the victim (and a promotion's piece) by its value first, so that no history
// reorders victims of different worth; then the cheaper attacker, and what the history learnt.
inline constexpr int VictimWeight = 64, AttackerWeight = 16, CaptureHistoryDivisor = 16;
static_assert(HistoryBound / CaptureHistoryDivisor + 5 * AttackerWeight < 200 * VictimWeight);

// In StrongParameter's order. The steps are what the tuner's perturbation ends at: a few
// per cent of the value, enough that a pair of games can tell the two sides apart.
inline constexpr std::array<TunableConstant, StrongParameterCount> TunableConstants = {{
    {"ReverseFutilityMargin", 85, 20, 250, 8},
    {"FutilityMargin1", 130, 40, 400, 12},
    {"FutilityMargin2", 260, 80, 600, 18},
    {"FutilityMargin3", 400, 120, 800, 24},
    {"LateMoveCount1", 5, 2, 20, 1},
    {"LateMoveCount2", 8, 3, 30, 1.5},
    {"LateMoveCount3", 13, 4, 40, 2},
    {"CaptureLossMargin", 100, 20, 300, 10},
    {"QuietLossMargin", 60, 10, 200, 6},
    {"ReductionBase", 75, 0, 200, 8},
    {"ReductionDivisor", 225, 100, 500, 15},
    {"HistoryReductionScale", 8192, 1024, 32768, 800},
    {"DeltaMargin", 200, 0, 600, 16},
}};

// One value of each tunable constant: the shipped ones unless a tuner chose others.
struct StrongParameters {
    std::array<int, StrongParameterCount> values;

    constexpr StrongParameters() : values{} {
        for (int i = 0; i < StrongParameterCount; ++i) values[i] = TunableConstants[i].value;
    }
    int operator[](StrongParameter parameter) const { return values[static_cast<int>(parameter)]; }
    int& operator[](StrongParameter parameter) { return values[static_cast<int>(parameter)]; }
    // Depths 1 to FutilityDepth, 1 to LateMovePruningDepth.
    int futilityMargin(int depth) const { return values[static_cast<int>(StrongParameter::FutilityMargin1) + depth - 1]; }
    int lateMoveCount(int depth) const { return values[static_cast<int>(StrongParameter::LateMoveCount1) + depth - 1]; }
    bool operator==(const StrongParameters&) const = default;
};
static_assert(static_cast<int>(StrongParameter::FutilityMargin3) - static_cast<int>(StrongParameter::FutilityMargin1) + 1 ==
              FutilityDepth);
static_assert(static_cast<int>(StrongParameter::LateMoveCount3) - static_cast<int>(StrongParameter::LateMoveCount1) + 1 ==
              LateMovePruningDepth);

// "Name=value,Name=value,...": every parameter, in order. The reading takes any subset, in any
// order, the others at their defaults; nullopt for an unknown name, a repeated one, or a value
// out of its range (error says which).
std::string strongParameterList(const StrongParameters& parameters);
std::optional<StrongParameters> readStrongParameterList(std::string_view text, std::string& error);

}  // namespace qev
