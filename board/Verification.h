#pragma once
// The verification build (QEV_VERIFY) checks every maintained value and every shortcut
// against its plain definition as it goes, and stops at the first difference. Each definition
// sits beside what it checks (Board::verifyMaintained, Board::isAttackedByWalk, Board::tryOnBoard
// for the generator's legality shortcuts, the material walk in Search::countMaterial); the
// largest is the reference evaluation, eval/ReferenceEvaluation, a second evaluation kept on purpose.

namespace qev {

class Board;

#ifdef QEV_VERIFY
inline constexpr bool Verifying = true;
#else
inline constexpr bool Verifying = false;
#endif

// Reports the difference with the position it arose in on stderr and aborts.
[[noreturn]] void verificationFailed(const Board& board, const char* where, const char* what = nullptr);

}  // namespace qev
