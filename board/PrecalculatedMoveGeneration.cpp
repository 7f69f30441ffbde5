/*
 * Fills, at construction, the target tables of the eight ray directions, the king and the knight.
 * Squares count from 0 with 8 to a rank, so +8 is one rank up and +1 one file towards h. Each row
 * starts as all EndOfList and is overwritten from the front, which leaves the end mark right after
 * the last target. Ray rows come from walking to the edge; king and knight rows come from step
 * lists chosen by board region, whose order is the order of the generated moves.
 */
#include "board/PrecalculatedMoveGeneration.h"

#include <initializer_list>

namespace qev {

namespace {

// Walks from each square until the file or the rank leaves 0..7, so targets stand nearest first.
// The two are kept apart because a bare square offset would wrap from the h-file to the a-file of
// the next rank. From square 0 the steps 1, 1 give 9, 18, 27, 36, 45, 54, 63; seven is the longest
// ray.
void fillRay(TargetTable& table, int fileStep, int rankStep) {
    for (int square = 0; square < 64; ++square) {
        TargetList& row = table[square];
        row.fill(EndOfList);
        int count = 0;
        // The walk starts one step away, so a row never holds its own square and a square at the
        // edge gets an empty row.
        int file = fileOf(square) + fileStep, rank = rankOf(square) + rankStep;
        while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
            row[count++] = rank * 8 + file;
            file += fileStep;
            rank += rankStep;
        }
    }
}

// The sums are not checked: the caller must pass only steps that stay on the board and do not wrap
// round its sides, and at most 8 of them, or the end mark is lost.
void fillSteps(TargetList& row, int square, std::initializer_list<int> steps) {
    row.fill(EndOfList);
    int count = 0;
    for (int step : steps) row[count++] = square + step;
}

// The king's neighbours in the fixed order of its generated moves.
void fillKingTargets(TargetList& row, int square) {
    const int file = fileOf(square), rank = rankOf(square);
    const bool west = file == 0, east = file == 7;
    // The first and last ranks are settled here with their corners, so the west and east branches
    // below see only ranks 2 to 7 and may step both up and down.
    if (rank == 0) {
        if (west) fillSteps(row, square, {+1, +9, +8});
        else if (east) fillSteps(row, square, {-1, +7, +8});
        else fillSteps(row, square, {-1, +7, +8, +9, +1});
    } else if (rank == 7) {
        if (west) fillSteps(row, square, {-8, -7, +1});
        else if (east) fillSteps(row, square, {-1, -9, -8});
        else fillSteps(row, square, {-1, -9, -8, -7, +1});
    } else if (west) {
        fillSteps(row, square, {+8, +9, +1, -7, -8});
    } else if (east) {
        fillSteps(row, square, {-8, -9, -1, +7, +8});
    } else {
        fillSteps(row, square, {+8, +9, +1, -7, -8, -9, -1, +7});
    }
}

// The knight's jumps in the fixed order of its generated moves, by board region:
// files a, b, c-f, g, h within ranks 1, 2, 3-6, 7, 8.
void fillKnightTargets(TargetList& row, int square) {
    const int file = fileOf(square), rank = rankOf(square);
    // Files c to f share a column because jumps of one or two files to either side stay on the
    // board from there.
    const int column = file == 0 ? 0 : file == 1 ? 1 : file == 6 ? 3 : file == 7 ? 4 : 2;
    switch (rank) {
        case 0:
            switch (column) {
                // From square 0 these reach 17 (b3) and 10 (c2); the other six jumps leave the
                // board.
                case 0: fillSteps(row, square, {+17, +10}); break;
                case 1: fillSteps(row, square, {+15, +17, +10}); break;
                case 2: fillSteps(row, square, {+6, +15, +17, +10}); break;
                case 3: fillSteps(row, square, {+6, +15, +17}); break;
                default: fillSteps(row, square, {+15, +6}); break;
            }
            break;
        // One rank of room below allows the flat downward jumps -6 and -10, but not -15 and -17.
        case 1:
            switch (column) {
                case 0: fillSteps(row, square, {+17, +10, -6}); break;
                case 1: fillSteps(row, square, {+15, +17, +10, -6}); break;
                case 2: fillSteps(row, square, {-10, +6, +15, +17, +10, -6}); break;
                case 3: fillSteps(row, square, {+17, +15, +6, -10}); break;
                default: fillSteps(row, square, {+15, +6, -10}); break;
            }
            break;
        case 6:
            switch (column) {
                case 0: fillSteps(row, square, {+10, -6, -15}); break;
                case 1: fillSteps(row, square, {+10, -6, -15, -17}); break;
                case 2: fillSteps(row, square, {-17, -10, +6, +10, -6, -15}); break;
                case 3: fillSteps(row, square, {+6, -10, -17, -15}); break;
                default: fillSteps(row, square, {+6, -10, -17}); break;
            }
            break;
        case 7:
            switch (column) {
                case 0: fillSteps(row, square, {-6, -15}); break;
                case 1: fillSteps(row, square, {-17, -15, -6}); break;
                case 2: fillSteps(row, square, {-17, -10, -6, -15}); break;
                case 3: fillSteps(row, square, {-10, -17, -15}); break;
                default: fillSteps(row, square, {-10, -17}); break;
            }
            break;
        // Ranks 3 to 6 have room for every jump up or down, so only the file shortens a list. The
        // orders differ between columns, so no list follows from another by dropping steps.
        default:
            switch (column) {
                case 0: fillSteps(row, square, {-15, -6, +10, +17}); break;
                case 1: fillSteps(row, square, {-17, -15, -6, +10, +17, +15}); break;
                case 2: fillSteps(row, square, {+17, +10, -6, -15, -17, -10, +6, +15}); break;
                case 3: fillSteps(row, square, {-15, -17, -10, +6, +15, +17}); break;
                default: fillSteps(row, square, {-17, -10, +6, +15}); break;
            }
            break;
    }
}

}  // namespace

// The arrays have no initial values, so every row of all the tables must be written here. Steps
// are given as file, then rank: 1, -1 is south-east.
PrecalculatedMoveGeneration::PrecalculatedMoveGeneration() {
    fillRay(north, 0, 1);
    fillRay(south, 0, -1);
    fillRay(east, 1, 0);
    fillRay(west, -1, 0);
    fillRay(northEast, 1, 1);
    fillRay(southEast, 1, -1);
    fillRay(southWest, -1, -1);
    fillRay(northWest, -1, 1);
    for (int square = 0; square < 64; ++square) {
        fillKingTargets(kingTargets[square], square);
        fillKnightTargets(knightTargets[square], square);
    }
}

}  // namespace qev
