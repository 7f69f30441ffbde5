#pragma once

#include <cstdint>
#include <memory>

#include "board/Move.h"

namespace qev {

// Kind of score a slot holds; NoBound marks a slot never written since the last clear.
enum HashBound : std::uint8_t { NoBound = 0, LowerBound = 1, ExactScore = 2, UpperBound = 3 };

// One slot. All-zero bytes read as an empty slot holding the empty move.
struct HashEntry {
    std::uint32_t keyLow;
    std::uint32_t keyHigh;
    std::uint8_t depth;
    std::uint8_t bound;
    std::int16_t score;
    // The best move as generated; its ordering mark is not kept (always 0).
    Move bestMove;

    std::uint64_t key() const { return static_cast<std::uint64_t>(keyHigh) << 32 | keyLow; }
    const Move& move() const { return bestMove; }
};

// Direct-mapped transposition table: one slot per index, no ageing.
class HashTable {
public:
    static constexpr int Slots = 1 << 20;

    HashTable();
    virtual ~HashTable() = default;
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    std::uint32_t slotIndex(std::uint64_t key) const {
        return static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(Slots - 1);
    }
    // The slot of this position, or null when the slot holds another key.
    const HashEntry* probe(std::uint64_t key) const;
    void store(std::uint64_t key, int depth, int score, const Move& move, int bound);
    void store(std::uint64_t key, int depth, int score, int bound);
    void clear();

    std::unique_ptr<HashEntry[]> entries;
    int size = Slots;
};

}  // namespace qev
