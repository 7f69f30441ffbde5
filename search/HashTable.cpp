#include "search/HashTable.h"

#include <cstring>
#include <new>

namespace qev {

HashTable::HashTable() { resize(DefaultMegabytes); }

void HashTable::resize(int megabytes) {
    const int slots = slotsFor(megabytes);
    // The old table goes first, so the two are never held at once.
    entries.reset();
    size = 0;
    try {
        // Value-initialised, so every slot starts as all-zero bytes.
        entries = std::make_unique<HashEntry[]>(slots);
        size = slots;
    } catch (const std::bad_alloc&) {
        if (slots == slotsFor(DefaultMegabytes)) throw;
        resize(DefaultMegabytes);
        throw;
    }
}

const HashEntry* HashTable::probe(std::uint64_t key) const {
    const HashEntry& entry = entries[slotIndex(key)];
    return entry.key() == key ? &entry : nullptr;
}

void HashTable::store(std::uint64_t key, int depth, int score, const Move& move, int bound) {
    HashEntry& entry = entries[slotIndex(key)];
    // A deeper result for the same position is worth more than a fresh shallow one.
    if (entry.depth > depth && entry.key() == key) return;
    entry.keyLow = static_cast<std::uint32_t>(key);
    entry.keyHigh = static_cast<std::uint32_t>(key >> 32);
    entry.depth = static_cast<std::uint8_t>(depth);
    entry.bound = static_cast<std::uint8_t>(bound);
    entry.score = static_cast<std::int16_t>(score);
    entry.bestMove = move;
    entry.bestMove.orderMark = 0;
}

void HashTable::store(std::uint64_t key, int depth, int score, int bound) { store(key, depth, score, Move(), bound); }

void HashTable::clear() { std::memset(static_cast<void*>(entries.get()), 0, sizeof(HashEntry) * size); }

}  // namespace qev
