#pragma once
// Training positions for the trainer's tests and benchmark: the positions of seeded random
// games, labelled by a rule the test chooses. Free of GoogleTest, so the benchmark shares it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/MoveList.h"
#include "board/SplitMix.h"
#include "tuning/TrainingData.h"

namespace qev::testing {

// The material from White's side in centipawns: a rule a network can learn from its features.
inline int materialBalance(const Board& board) {
    constexpr int Values[6] = {100, 300, 300, 500, 900, 0};
    int balance = 0;
    for (int square = 0; square < 64; ++square) {
        if (board.colours[square] == Empty) continue;
        balance += board.colours[square] == White ? Values[board.pieces[square]] : -Values[board.pieces[square]];
    }
    return balance;
}

enum class Labels { Material, Random };

// The positions after ply 4 of random games of up to plies plies, each game numbered. Material
// labels: the score is the material balance, the result its sign; random ones are drawn.
inline std::vector<TrainingPosition> randomGamePositions(int games, int plies, std::uint64_t seed, Labels labels) {
    SplitMix random(seed);
    auto board = std::make_unique<Board>();
    MoveList list;
    std::vector<TrainingPosition> positions;
    for (int game = 0; game < games; ++game) {
        board->reset();
        for (int ply = 0; ply < plies; ++ply) {
            board->generateMoves(list);
            if (list.count == 0) break;
            board->makeMove(list.moves[random.below(static_cast<std::uint64_t>(list.count))]);
            if (ply < 4) continue;
            int score = 0, result = 1;
            if (labels == Labels::Material) {
                score = materialBalance(*board);
                result = score > 150 ? 2 : score < -150 ? 0 : 1;
            } else {
                score = static_cast<int>(random.below(2001)) - 1000;
                result = static_cast<int>(random.below(3));
            }
            positions.push_back(trainingPosition(*board, score, result, static_cast<std::uint32_t>(game)));
        }
    }
    return positions;
}

// The records of positions as a file's bytes.
inline std::string trainingBytes(const std::vector<TrainingPosition>& positions) {
    std::string bytes;
    for (const TrainingPosition& position : positions) {
        const TrainingRecord record = packRecord(position);
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return bytes;
}

}  // namespace qev::testing
