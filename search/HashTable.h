#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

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
    // The best move as generated; its ordering mark is not kept (always 0). The strong
    // profile's entries keep only its squares and promotion: its search checks the move in
    // the position before it plays it.
    Move bestMove;
    // The strong profile's entries only: the static evaluation of the position (NoStaticEval
    // when the side to move was in check), and the search that wrote the entry.
    std::int16_t staticEval = 0;
    std::uint8_t age = 0;

    std::uint64_t key() const { return static_cast<std::uint64_t>(keyHigh) << 32 | keyLow; }
    const Move& move() const { return bestMove; }
};

// One slot as the threads of a parallel search share it: the entry packed into one word, and
// the key folded into a second as key ^ data. Each word is read and written whole through a
// relaxed atomic reference, so threads never race; a slot torn between two stores gives a key
// that matches no probe, and reads as a miss. Plain words, so that memory the system hands
// out as zeros is a table of empty slots with nothing written. Aligned to 32 bytes so that a
// slot never straddles two cache lines and 32 MiB hold the 2^20 slots.
struct alignas(32) HashSlot {
    std::uint64_t check;
    std::uint64_t data;

    static std::uint64_t load(const std::uint64_t& word) {
        // The word itself is never const: only the reference the caller holds is.
        return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t&>(word)).load(std::memory_order_relaxed);
    }
    static void store(std::uint64_t& word, std::uint64_t value) {
        std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
    }
};
static_assert(std::is_trivially_copyable_v<HashSlot> && std::is_trivially_destructible_v<HashSlot>);
static_assert(std::atomic_ref<std::uint64_t>::required_alignment <= alignof(std::uint64_t));

// No evaluation stored: the side to move was in check, where the search evaluates nothing.
inline constexpr int NoStaticEval = -32768;

// The transposition table, in one of two formats, one per search profile; a table holds one
// format at a time and is cleared when it changes.
// Designed: direct-mapped, one slot per index, no ageing. Its number of slots is a power of
// two, so the index is a mask of the key.
// Strong: buckets of StrongBucketEntries entries, one cache line each, over the same memory;
// every entry records the search that wrote it, and a store replaces the least worth of
// the bucket: an entry of an older search before a fresh one, a shallow one before a deep one.
class HashTable {
public:
    // 32 MiB hold 2^20 slots, the table's size unless a user asks for another.
    static constexpr int DefaultMegabytes = 32;
    static constexpr int Slots = 1 << 20;  // of the default table
    // From one MiB to 16 GiB, as much as makes sense on a machine of 24 GiB.
    static constexpr int MinMegabytes = 1, MaxMegabytes = 16384;

    HashTable();
    virtual ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    std::uint32_t slotIndex(std::uint64_t key) const {
        return static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(size - 1);
    }
    // The most slots, a power of two, that fit in this many MiB (clamped to the bounds above).
    static constexpr int slotsFor(int megabytes) {
        const std::size_t bytes = static_cast<std::size_t>(std::clamp(megabytes, MinMegabytes, MaxMegabytes)) << 20;
        int slots = 1;
        while (static_cast<std::size_t>(slots) * 2 * sizeof(HashSlot) <= bytes) slots *= 2;
        return slots;
    }
    // Makes the table as large as slotsFor says, every slot empty. The memory comes from the
    // system as zero pages, touched only when a slot is first written, so even the largest
    // table is ready at once. Should the memory not be there, the table keeps its default
    // size and the allocation failure is thrown. Not while a search runs: a parallel
    // search's threads are all stopped between searches.
    void resize(int megabytes);
    // This thread's copy of the slot of this position, valid until the thread's next probe;
    // null when the slot holds another key (or was torn by two threads' stores).
    const HashEntry* probe(std::uint64_t key) const;
    void store(std::uint64_t key, int depth, int score, const Move& move, int bound);
    void store(std::uint64_t key, int depth, int score, int bound);

    // The strong format. Entries hold 8 bits of depth (the quiescence search stores 0), the
    // score, the static evaluation, the move's squares and promotion and a 6-bit age.
    static constexpr int StrongBucketEntries = 4;
    static constexpr int AgeCycle = 64;
    // The bucket of this position: a power-of-two count of cache lines, so a mask of the key.
    std::uint32_t bucketIndex(std::uint64_t key) const {
        return static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(size / SlotsPerBucket - 1);
    }
    // This thread's copy of the position's entry, as probe; null when the bucket has none.
    const HashEntry* probeStrong(std::uint64_t key) const;
    void storeStrong(std::uint64_t key, int depth, int score, int staticEval, const Move& move, int bound);
    // Each search of the strong profile starts with this: the entries written before become
    // older ones, which stores replace first. Not while a search runs.
    void newSearch() { age = static_cast<std::uint8_t>((age + 1) % AgeCycle); }
    int currentAge() const { return age; }
    // The table's format: the search profile whose entries it holds. A change empties it.
    void setStrongFormat(bool strong);
    bool strongFormat() const { return strong; }
    // The move stored for the position in the table's format (empty when none): what a GUI's
    // line is completed with.
    Move storedMove(std::uint64_t key) const;
    // Every slot empty again: a table larger than LazyClearBytes at once, its pages going back
    // to the system to come back as zeros when next touched; a smaller one written over. Not
    // while a search runs, as resize.
    void clear();
    static constexpr std::size_t LazyClearBytes = std::size_t{256} << 20;
    // The table's size in whole MiB.
    int megabytes() const { return static_cast<int>(static_cast<std::size_t>(size) * sizeof(HashSlot) >> 20); }
    // Permille of the slots in use, sampled from the first HashfullSample (all of a smaller
    // table); in the strong format, of the entries the current search wrote. Safe while
    // helpers store: it reads each data word whole, as probe does.
    int hashfull() const;
    static constexpr int HashfullSample = 1000;

    HashSlot* entries = nullptr;  // mapped from the system, size slots
    int size = 0;                 // slots

private:
    // Two designed slots are the memory of one strong bucket.
    static constexpr int SlotsPerBucket = 2;
    std::uint8_t age = 0;
    bool strong = false;
    // The strong format reads the memory as words, each entry two of them (key ^ data, data)
    // as a designed slot's; the mapping is page-aligned, so each bucket is one cache line.
    std::uint64_t* bucketWords(std::uint64_t key) const {
        return &entries[0].check + static_cast<std::size_t>(bucketIndex(key)) * 2 * StrongBucketEntries;
    }
    void release();
};

static_assert(2 * HashTable::StrongBucketEntries * sizeof(std::uint64_t) == 2 * sizeof(HashSlot),
              "a strong bucket is the memory of two designed slots, one cache line");

static_assert(HashTable::slotsFor(HashTable::DefaultMegabytes) == HashTable::Slots);

}  // namespace qev
