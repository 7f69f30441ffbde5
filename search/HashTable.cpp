#include "search/HashTable.h"

#include <cassert>
#include <climits>
#include <new>

#include <sys/mman.h>

namespace qev {

namespace {

// The data word, from its low bits: depth 8, bound 2, score 16, then the move's fields.
// The fields hold their generated values (squares 0..63, pieces and promotions 0..5,
// colours 0..2, castling 0..2, flags 0..1), so the widths lose nothing.
constexpr std::uint64_t field(std::uint64_t value, int shift, int bits) {
    return (value & ((std::uint64_t{1} << bits) - 1)) << shift;
}
constexpr std::uint64_t take(std::uint64_t word, int shift, int bits) {
    return (word >> shift) & ((std::uint64_t{1} << bits) - 1);
}

// The fields both formats keep in the same bits: depth 8, bound 2, score 16.
std::uint64_t packHeader(int depth, int bound, int score) {
    return field(static_cast<std::uint8_t>(depth), 0, 8) | field(static_cast<std::uint64_t>(bound), 8, 2) |
           field(static_cast<std::uint16_t>(score), 10, 16);
}

void unpackHeader(std::uint64_t key, std::uint64_t data, HashEntry& entry) {
    entry.keyLow = static_cast<std::uint32_t>(key);
    entry.keyHigh = static_cast<std::uint32_t>(key >> 32);
    entry.depth = static_cast<std::uint8_t>(take(data, 0, 8));
    entry.bound = static_cast<std::uint8_t>(take(data, 8, 2));
    entry.score = static_cast<std::int16_t>(static_cast<std::uint16_t>(take(data, 10, 16)));
}

std::uint64_t pack(int depth, int bound, int score, const Move& move) {
    return packHeader(depth, bound, score) | field(move.to, 26, 6) | field(move.from, 32, 6) |
           field(move.piece, 38, 3) | field(move.colour, 41, 2) | field(move.promotion, 43, 3) |
           field(move.castling, 46, 2) | field(move.capturedPiece, 48, 3) | field(move.capturedColour, 51, 2) |
           field(move.isCapture, 53, 1) | field(move.isPromotion, 54, 1) | field(move.givesCheck, 55, 1);
}

void unpack(std::uint64_t key, std::uint64_t data, HashEntry& entry) {
    unpackHeader(key, data, entry);
    Move& move = entry.bestMove;
    move.to = static_cast<std::int8_t>(take(data, 26, 6));
    move.from = static_cast<std::int8_t>(take(data, 32, 6));
    move.piece = static_cast<std::int8_t>(take(data, 38, 3));
    move.colour = static_cast<std::int8_t>(take(data, 41, 2));
    move.promotion = static_cast<std::int8_t>(take(data, 43, 3));
    move.orderMark = 0;
    move.castling = static_cast<std::int8_t>(take(data, 46, 2));
    move.capturedPiece = static_cast<std::int8_t>(take(data, 48, 3));
    move.capturedColour = static_cast<std::int8_t>(take(data, 51, 2));
    move.isCapture = static_cast<std::uint8_t>(take(data, 53, 1));
    move.isPromotion = static_cast<std::uint8_t>(take(data, 54, 1));
    move.givesCheck = static_cast<std::uint8_t>(take(data, 55, 1));
}

constexpr int DepthBits = 8;
constexpr int BoundShift = 8, BoundBits = 2;

// The strong format's data word, from its low bits: depth 8, bound 2, score 16, static
// evaluation 16, from 6, to 6, promotion 3, promotion flag 1, age 6.
constexpr int StrongAgeShift = 58, AgeBits = 6;
static_assert(HashTable::AgeCycle == 1 << AgeBits);

std::uint64_t packStrong(int depth, int bound, int score, int staticEval, const Move& move, int age) {
    return packHeader(depth, bound, score) | field(static_cast<std::uint16_t>(staticEval), 26, 16) |
           field(move.from, 42, 6) | field(move.to, 48, 6) | field(move.promotion, 54, 3) |
           field(move.isPromotion, 57, 1) | field(static_cast<std::uint64_t>(age), StrongAgeShift, AgeBits);
}

void unpackStrong(std::uint64_t key, std::uint64_t data, HashEntry& entry) {
    unpackHeader(key, data, entry);
    entry.staticEval = static_cast<std::int16_t>(static_cast<std::uint16_t>(take(data, 26, 16)));
    entry.bestMove = Move();
    entry.bestMove.from = static_cast<std::int8_t>(take(data, 42, 6));
    entry.bestMove.to = static_cast<std::int8_t>(take(data, 48, 6));
    entry.bestMove.promotion = static_cast<std::int8_t>(take(data, 54, 3));
    entry.bestMove.isPromotion = static_cast<std::uint8_t>(take(data, 57, 1));
    entry.age = static_cast<std::uint8_t>(take(data, StrongAgeShift, AgeBits));
}

// How many searches ago an entry was written, its age counted on the cycle.
int searchesAgo(int currentAge, std::uint64_t data) {
    return (currentAge - static_cast<int>(take(data, StrongAgeShift, AgeBits)) + HashTable::AgeCycle) % HashTable::AgeCycle;
}

// A same-position result this much shallower than the entry it would replace is kept out,
// unless it is exact or the entry is of an earlier search: a deep bound outlives a quick look.
constexpr int StrongKeepDepth = 3;
// A replacement candidate's worth: its depth, less this much for every search since it was written.
constexpr int AgeWorthPlies = 8;

}  // namespace

HashTable::HashTable() { resize(DefaultMegabytes); }

HashTable::~HashTable() { release(); }

void HashTable::release() {
    if (entries != nullptr) munmap(entries, static_cast<std::size_t>(size) * sizeof(HashSlot));
    entries = nullptr;
    size = 0;
}

void HashTable::resize(int megabytes) {
    const int slots = slotsFor(megabytes);
    // The old table goes first, so the two are never held at once.
    release();
    const std::size_t bytes = static_cast<std::size_t>(slots) * sizeof(HashSlot);
    // An anonymous mapping is page-aligned and reads as zeros, every slot empty.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        if (slots == slotsFor(DefaultMegabytes)) throw std::bad_alloc();
        resize(DefaultMegabytes);
        throw std::bad_alloc();
    }
    // No large pages asked for: the search writes slots all over the table, and a large page
    // costs 2 MiB of zeros at its first write, so a big table would be filled within a move.
    // Slots are plain words: nothing to construct, and their lifetime starts with the memory.
    entries = std::launder(static_cast<HashSlot*>(memory));
    size = slots;
}

const HashEntry* HashTable::probe(std::uint64_t key) const {
    // Each thread reads into its own copy; the slot itself may change under it at any time.
    thread_local HashEntry found;
    const HashSlot& slot = entries[slotIndex(key)];
    const std::uint64_t data = HashSlot::load(slot.data);
    const std::uint64_t check = HashSlot::load(slot.check);
    if ((check ^ data) != key) return nullptr;
    unpack(key, data, found);
    return &found;
}

void HashTable::store(std::uint64_t key, int depth, int score, const Move& move, int bound) {
    // hashfull counts a slot by its bound.
    assert(bound != NoBound);
    HashSlot& slot = entries[slotIndex(key)];
    const std::uint64_t oldData = HashSlot::load(slot.data);
    const std::uint64_t oldKey = HashSlot::load(slot.check) ^ oldData;
    // A deeper result for the same position is worth more than a fresh shallow one.
    if (static_cast<int>(take(oldData, 0, DepthBits)) > depth && oldKey == key) return;
    const std::uint64_t data = pack(depth, bound, score, move);
#ifndef NDEBUG
    // The packing must give back every field, or the search would differ from an unpacked table's.
    HashEntry back;
    unpack(key, data, back);
    Move expected = move;
    expected.orderMark = 0;
    assert(back.bestMove == expected && back.depth == static_cast<std::uint8_t>(depth) &&
           back.score == static_cast<std::int16_t>(score) && back.bound == bound);
#endif
    HashSlot::store(slot.check, key ^ data);
    HashSlot::store(slot.data, data);
}

void HashTable::store(std::uint64_t key, int depth, int score, int bound) { store(key, depth, score, Move(), bound); }

const HashEntry* HashTable::probeStrong(std::uint64_t key) const {
    thread_local HashEntry found;
    const std::uint64_t* bucket = bucketWords(key);
    for (int i = 0; i < StrongBucketEntries; ++i) {
        const std::uint64_t data = HashSlot::load(bucket[2 * i + 1]);
        if ((HashSlot::load(bucket[2 * i]) ^ data) != key || take(data, BoundShift, BoundBits) == NoBound) continue;
        unpackStrong(key, data, found);
        return &found;
    }
    return nullptr;
}

void HashTable::storeStrong(std::uint64_t key, int depth, int score, int staticEval, const Move& move, int bound) {
    assert(bound != NoBound && depth >= 0);
    std::uint64_t* bucket = bucketWords(key);
    int chosen = 0;
    int leastWorth = INT_MAX;
    std::uint64_t oldData = 0;
    bool samePosition = false;
    for (int i = 0; i < StrongBucketEntries; ++i) {
        const std::uint64_t data = HashSlot::load(bucket[2 * i + 1]);
        if (take(data, BoundShift, BoundBits) == NoBound) {
            if (leastWorth > INT_MIN) chosen = i, leastWorth = INT_MIN, oldData = data;
            continue;
        }
        if ((HashSlot::load(bucket[2 * i]) ^ data) == key) {
            chosen = i;
            oldData = data;
            samePosition = true;
            break;
        }
        const int worth = static_cast<int>(take(data, 0, DepthBits)) - AgeWorthPlies * searchesAgo(age, data);
        if (worth < leastWorth) chosen = i, leastWorth = worth, oldData = data;
    }
    Move kept = move;
    if (samePosition) {
        const int oldDepth = static_cast<int>(take(oldData, 0, DepthBits));
        if (bound != ExactScore && searchesAgo(age, oldData) == 0 && depth + StrongKeepDepth < oldDepth) return;
        // A bound without a move keeps the move found before, still the best guess.
        if (move.isEmpty()) {
            kept.from = static_cast<std::int8_t>(take(oldData, 42, 6));
            kept.to = static_cast<std::int8_t>(take(oldData, 48, 6));
            kept.promotion = static_cast<std::int8_t>(take(oldData, 54, 3));
            kept.isPromotion = static_cast<std::uint8_t>(take(oldData, 57, 1));
        }
    }
    const std::uint64_t data = packStrong(std::min(depth, 255), bound, score, staticEval, kept, age);
    HashSlot::store(bucket[2 * chosen], key ^ data);
    HashSlot::store(bucket[2 * chosen + 1], data);
}

void HashTable::setStrongFormat(bool strongEntries) {
    if (strongEntries == strong) return;
    strong = strongEntries;
    clear();
}

Move HashTable::storedMove(std::uint64_t key) const {
    const HashEntry* entry = strong ? probeStrong(key) : probe(key);
    return entry != nullptr ? entry->move() : Move();
}

void HashTable::clear() {
    // A large table gives its pages back, and a private anonymous mapping reads as zeros again
    // after that; a small one is written over, which costs less than taking its pages again
    // one fault at a time as the next search writes to them.
    const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(HashSlot);
    if (bytes > LazyClearBytes && madvise(entries, bytes, MADV_DONTNEED) == 0) return;
    // Every word, the designed slots' padding too: the strong format keeps entries there.
    std::uint64_t* words = &entries[0].check;
    const std::size_t count = bytes / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < count; ++i) HashSlot::store(words[i], 0);
}

int HashTable::hashfull() const {
    const int sampled = std::min(size, HashfullSample);
    if (sampled == 0) return 0;
    int used = 0;
    if (strong) {
        // The first sampled entries, which fill the first buckets.
        const std::uint64_t* words = &entries[0].check;
        for (int i = 0; i < sampled; ++i) {
            const std::uint64_t data = HashSlot::load(words[2 * i + 1]);
            if (take(data, BoundShift, BoundBits) != NoBound && searchesAgo(age, data) == 0) ++used;
        }
        return used * 1000 / sampled;
    }
    for (int i = 0; i < sampled; ++i) {
        // Every store writes a bound, so NoBound is a slot untouched since the last clear.
        const std::uint64_t data = HashSlot::load(entries[i].data);
        if (take(data, BoundShift, BoundBits) != NoBound) ++used;
    }
    return used * 1000 / sampled;
}

}  // namespace qev
