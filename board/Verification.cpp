/*
 * Formats a failed check for stderr and aborts; a null what and its separator become empty
 * strings, since %s must not receive null.
 */
#include "board/Verification.h"

#include <cstdio>
#include <cstdlib>

#include "board/Board.h"

namespace qev {

void verificationFailed(const Board& board, const char* where, const char* what) {
    std::fprintf(stderr, "verification failed: %s%s%s\n  position %s, %d plies of history\n", where,
                 what != nullptr ? ": " : "", what != nullptr ? what : "", board.toFen().c_str(), board.historyCount);
    std::abort();
}

}  // namespace qev
