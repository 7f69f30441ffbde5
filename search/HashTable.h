#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/Move.h"

namespace qev {

// Kind of score a slot holds; NoBound marks a slot never written since the last clear.
enum HashBound : std::uint8_t { NoBound = 0, LowerBound = 1, ExactScore = 2, UpperBound = 3 };

// What a probe finds in one slot. A slot of zeros reads as an empty slot of key 0 holding the empty move.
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

// One slot as the threads of a parallel search share it: the entry packed into one word, and
// the key folded into a second as key ^ data. Each word is read and written whole (relaxed
// atomics), so threads never race; a slot torn between two stores gives a key that matches
// no probe, and reads as a miss. Aligned to 32 bytes so that a slot never straddles two
// cache lines and 32 MiB hold the 2^20 slots.
struct alignas(32) HashSlot {
    std::atomic<std::uint64_t> check{0};
    std::atomic<std::uint64_t> data{0};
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
        return static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(size - 1);
    }
    // This thread's copy of the slot of this position, valid until the thread's next probe;
    // null when the slot holds another key (or was torn by two threads' stores).
    const HashEntry* probe(std::uint64_t key) const;
    void store(std::uint64_t key, int depth, int score, const Move& move, int bound);
    void store(std::uint64_t key, int depth, int score, int bound);
    // Not while a search runs: a parallel search's threads are all stopped between searches.
    void clear();
    // The largest power of two of slots that fits in this many MiB (at least one MiB), all empty.
    void resize(std::size_t mebibytes);

    std::unique_ptr<HashSlot[]> entries;
    int size = Slots;
};

}  // namespace qev
