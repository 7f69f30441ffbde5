#include <gtest/gtest.h>

#include <memory>

#include "board/Board.h"
#include "board/Types.h"
#include "search/HashTable.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

Move someMove(int from, int to) {
    Move move;
    move.from = static_cast<std::int8_t>(from);
    move.to = static_cast<std::int8_t>(to);
    move.piece = Knight;
    move.givesCheck = 1;
    move.orderMark = 1;
    return move;
}

class HashTableTest : public ::testing::Test {
protected:
    std::unique_ptr<HashTable> table = std::make_unique<HashTable>();
};

TEST_F(HashTableTest, SameKeyKeepsDeeperEntryOtherKeyAlwaysReplaces) {
    const std::uint64_t key = 0x123456789ABCDEF0ull;
    const std::uint64_t sameSlot = key ^ (1ull << 40);  // same low 20 bits, another position
    ASSERT_EQ(table->slotIndex(key), table->slotIndex(sameSlot));
    EXPECT_EQ(table->slotIndex(key), 0xCDEF0u);

    table->store(key, 5, 40, someMove(1, 18), ExactScore);
    table->store(key, 3, -7, UpperBound);
    const HashEntry* entry = table->probe(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 5);
    EXPECT_EQ(entry->score, 40);
    EXPECT_EQ(entry->bound, ExactScore);
    const Move stored = entry->move();
    EXPECT_EQ(stored.from, 1);
    EXPECT_EQ(stored.to, 18);
    EXPECT_EQ(stored.piece, Knight);
    EXPECT_EQ(stored.givesCheck, 1);
    EXPECT_EQ(stored.orderMark, 0);  // the mark is not kept

    table->store(key, 5, 55, UpperBound);  // equal depth replaces
    entry = table->probe(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, 55);
    EXPECT_EQ(entry->bound, UpperBound);
    EXPECT_TRUE(entry->move().isEmpty());

    table->store(sameSlot, 1, -9997, LowerBound);  // shallower, but another position
    EXPECT_EQ(table->probe(key), nullptr);
    entry = table->probe(sameSlot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 1);
    EXPECT_EQ(entry->score, -9997);  // mate scores are stored as computed
}

TEST_F(HashTableTest, ClearedTableMissesAndItsZeroSlotGivesNothing) {
    table->store(0x42, 9, 100, someMove(12, 28), ExactScore);
    table->clear();
    EXPECT_EQ(table->probe(0x42), nullptr);
    EXPECT_EQ(table->probe(0xFFFFFFFFFFFFFFFFull), nullptr);
    const HashEntry* zero = table->probe(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->depth, 0);
    EXPECT_EQ(zero->bound, NoBound);
    EXPECT_TRUE(zero->move().isEmpty());
}

TEST_F(HashTableTest, EveryFieldComesBackAtItsWidestValue) {
    // The slot packs the entry into one word: each field at the top of its range must survive.
    Move move;
    move.to = 63;
    move.from = 62;
    move.piece = King;
    move.colour = Black;
    move.promotion = Queen;
    move.castling = QueenSide;
    move.capturedPiece = King;
    move.capturedColour = Empty;
    move.isCapture = move.isPromotion = move.givesCheck = 1;
    move.orderMark = -5;
    struct Case {
        int depth, score, bound;
    };
    const Case cases[] = {{255, -MateScore, LowerBound}, {0, MateScore, UpperBound}, {12, -1, ExactScore},
                          {200, 32767, ExactScore},       {1, -32768, UpperBound}};
    std::uint64_t key = 0xFEDCBA9876543210ull;
    for (const Case& c : cases) {
        key += 0x100001;
        table->store(key, c.depth, c.score, move, c.bound);
        const HashEntry* entry = table->probe(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key(), key);
        EXPECT_EQ(entry->depth, c.depth);
        EXPECT_EQ(entry->score, c.score);
        EXPECT_EQ(entry->bound, c.bound);
        Move expected = move;
        expected.orderMark = 0;
        EXPECT_EQ(entry->move(), expected);
    }
}

TEST_F(HashTableTest, SlotTornBetweenTwoStoresIsAMiss) {
    // What a reader sees when another thread's store came between its two loads: the key
    // word of one store with the data word of the other.
    const std::uint64_t first = 0x1111222233334444ull, second = first ^ (1ull << 50);
    ASSERT_EQ(table->slotIndex(first), table->slotIndex(second));
    HashSlot& slot = table->entries[table->slotIndex(first)];
    table->store(first, 4, 25, someMove(6, 21), LowerBound);
    const std::uint64_t firstCheck = slot.check;
    table->store(second, 7, -30, someMove(1, 18), ExactScore);
    slot.check = firstCheck;
    EXPECT_EQ(table->probe(first), nullptr);
    EXPECT_EQ(table->probe(second), nullptr);
    // A torn slot holds no deeper entry of either position, so the next store replaces it.
    table->store(first, 1, 5, UpperBound);
    const HashEntry* entry = table->probe(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 1);
}

TEST_F(HashTableTest, ResizeKeepsThePowerOfTwoThatFits) {
    EXPECT_EQ(table->size, 1 << 20);
    EXPECT_EQ(sizeof(HashSlot) * HashTable::Slots, 32u << 20);  // the default table is 32 MiB
    const std::uint64_t key = 0xABCDEF0123456789ull;
    struct Case {
        std::size_t mebibytes;
        int slots;
    };
    for (const Case c : {Case{1, 1 << 15}, Case{32, 1 << 20}, Case{63, 1 << 20}, Case{64, 1 << 21}, Case{0, 1 << 15}}) {
        table->store(key, 3, 7, ExactScore);
        table->resize(c.mebibytes);
        EXPECT_EQ(table->size, c.slots) << c.mebibytes;
        EXPECT_EQ(table->slotIndex(~0ull), static_cast<std::uint32_t>(c.slots - 1));
        EXPECT_EQ(table->probe(key), nullptr);  // empty after a resize
        table->store(key, 3, 7, ExactScore);
        ASSERT_NE(table->probe(key), nullptr);
    }
}

// A planted root entry decides the root search before any move is made, or is ignored.
struct CutoffCase {
    const char* name;
    int bound, storedDepth, storedScore, alpha, beta;
    bool cuts;
    int expected;  // the root's score when it cuts
};

constexpr CutoffCase CutoffCases[] = {
    {"exact inside the window", ExactScore, 4, 37, -100, 100, true, 37},
    {"exact at or above beta", ExactScore, 4, 150, -100, 100, true, 150},
    {"exact but too shallow", ExactScore, 2, 37, -100, 100, false, 0},
    {"upper bound at or below alpha", UpperBound, 3, -150, -100, 100, true, -100},
    {"upper bound above alpha", UpperBound, 3, -50, -100, 100, false, 0},
    {"lower bound at or above beta", LowerBound, 3, 150, -100, 100, true, 100},
    {"lower bound below beta", LowerBound, 3, 50, -100, 100, false, 0},
};

TEST(HashCutoffs, ExactAndBoundEntriesAtTheRoot) {
    Search search{EvaluationParameters()};
    auto board = testing::boardFromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const std::uint64_t key = board->positionKey();
    Move stored = someMove(5, 33);  // f1b5
    stored.piece = Bishop;
    stored.givesCheck = 0;
    for (const auto& c : CutoffCases) {
        SCOPED_TRACE(c.name);
        search.hashTable->clear();
        search.hashTable->store(key, c.storedDepth, c.storedScore, stored, c.bound);
        search.pvLength[0] = 0;
        search.pvLength[1] = 1;  // the next row is empty, so the variation is the stored move alone
        search.ply = 0;
        search.nodes = 0;
        search.iterationDepth = 3;
        search.deadline = NoDeadline;
        const int score = search.alphaBeta(*board, 3, c.alpha, c.beta);
        EXPECT_EQ(search.nodes == 0, c.cuts);
        if (c.cuts) {
            EXPECT_EQ(score, c.expected);
        }
        if (c.cuts && c.bound == ExactScore) {
            // Only a score inside the window records the stored move as the variation.
            const bool recorded = c.storedScore < c.beta;
            EXPECT_EQ(search.pvLength[0], recorded ? 1 : 0);
            if (recorded) {
                EXPECT_EQ(moveToText(search.pv[0][0]), "f1b5");
            }
        }
    }
}

TEST(HashTableSize, LargestPowerOfTwoThatFitsTheMegabytes) {
    const std::size_t MiB = 1 << 20;
    for (const int megabytes : {1, 2, 31, 32, 33, 100, 256}) {
        SCOPED_TRACE(megabytes);
        const std::size_t slots = static_cast<std::size_t>(HashTable::slotsFor(megabytes));
        EXPECT_EQ(slots & (slots - 1), 0u);
        EXPECT_LE(slots * sizeof(HashSlot), megabytes * MiB);
        EXPECT_GT(2 * slots * sizeof(HashSlot), megabytes * MiB);
    }
    EXPECT_EQ(HashTable::slotsFor(32), 1 << 20);
    EXPECT_EQ(HashTable::slotsFor(0), HashTable::slotsFor(1));
    EXPECT_EQ(HashTable::slotsFor(1 << 30), HashTable::slotsFor(HashTable::MaxMegabytes));
}

TEST(HashTableSize, ResizeEmptiesAndIndexesByTheNewMask) {
    HashTable table;
    EXPECT_EQ(table.size, 1 << 20);
    const std::uint64_t key = 0x123456789ABCDEF0ull;
    table.store(key, 5, 40, someMove(1, 18), ExactScore);
    table.resize(1);
    const int slots = HashTable::slotsFor(1);
    EXPECT_EQ(table.size, slots);
    EXPECT_EQ(table.probe(key), nullptr);
    EXPECT_EQ(table.slotIndex(key), static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(slots - 1));
    // Keys that differ only above the smaller mask now share a slot.
    const std::uint64_t sameSlot = key ^ static_cast<std::uint64_t>(slots);
    table.store(key, 5, 40, someMove(1, 18), ExactScore);
    table.store(sameSlot, 1, 7, UpperBound);
    EXPECT_EQ(table.probe(key), nullptr);
    ASSERT_NE(table.probe(sameSlot), nullptr);
    EXPECT_EQ(table.probe(sameSlot)->score, 7);
    table.clear();
    EXPECT_EQ(table.probe(sameSlot), nullptr);
    table.resize(HashTable::DefaultMegabytes);
    EXPECT_EQ(table.size, 1 << 20);
}

struct HashfullCase {
    const char* name;
    std::uint64_t firstKey;  // keys below the table's size fill the slot of their own number
    int keys;
    int permille;
};

TEST(HashTableHashfull, CountsTheUsedSlotsOfTheFirstThousand) {
    const HashfullCase cases[] = {
        {"empty", 0, 0, 0},
        {"one slot", 0, 1, 1},
        {"half the sample", 0, 500, 500},
        {"the whole sample", 0, 1000, 1000},
        {"straddling its end", 900, 200, 100},
        {"beyond it only", 1000, 5000, 0},
    };
    HashTable table;
    table.resize(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.clear();
        // Depth 0, score 0 and the empty move: a slot is used by its bound alone.
        for (int k = 0; k < c.keys; ++k) table.store(c.firstKey + static_cast<std::uint64_t>(k), 0, 0, UpperBound);
        EXPECT_EQ(table.hashfull(), c.permille);
    }
}

// The strong format: buckets of entries, each entry with the search that wrote it.
class StrongTableTest : public ::testing::Test {
protected:
    StrongTableTest() { table->setStrongFormat(true); }
    std::unique_ptr<HashTable> table = std::make_unique<HashTable>();
    // Keys of one bucket, positions apart.
    static std::uint64_t inBucket(int n) { return 0x0123456700000000ull * static_cast<std::uint64_t>(n + 1) | 0xABCDu; }
    int depthOf(std::uint64_t key) const {
        const HashEntry* entry = table->probeStrong(key);
        return entry != nullptr ? entry->depth : -1;
    }
};

TEST_F(StrongTableTest, FreshDeepEntriesOutliveOldAndShallowOnes) {
    constexpr int Entries = HashTable::StrongBucketEntries;
    for (int n = 0; n <= Entries; ++n) ASSERT_EQ(table->bucketIndex(inBucket(n)), table->bucketIndex(inBucket(0)));
    // A full bucket of deep entries from the search before.
    for (int n = 0; n < Entries; ++n) table->storeStrong(inBucket(n), 20, 0, 0, Move(), ExactScore);
    table->newSearch();
    // A fresh shallow entry takes the place of an old deep one rather than fail to be stored.
    table->storeStrong(inBucket(Entries), 2, 0, 0, Move(), UpperBound);
    EXPECT_EQ(depthOf(inBucket(Entries)), 2);
    int old = 0;
    for (int n = 0; n < Entries; ++n) old += depthOf(inBucket(n)) == 20;
    EXPECT_EQ(old, Entries - 1);
    // Fresh entries of this search fill the bucket; then the shallowest fresh one goes.
    for (int n = Entries + 1; n < 2 * Entries; ++n) table->storeStrong(inBucket(n), 10 + n, 0, 0, Move(), LowerBound);
    table->storeStrong(inBucket(2 * Entries), 9, 0, 0, Move(), LowerBound);
    EXPECT_EQ(depthOf(inBucket(Entries)), -1) << "the shallowest fresh entry is replaced";
    for (int n = Entries + 1; n <= 2 * Entries; ++n) EXPECT_GE(depthOf(inBucket(n)), 9) << n;
    for (int n = 0; n < Entries; ++n) EXPECT_EQ(depthOf(inBucket(n)), -1) << "old entry " << n;
}

TEST_F(StrongTableTest, SamePositionKeepsItsDeepBoundAndItsMove) {
    const std::uint64_t key = inBucket(0);
    table->storeStrong(key, 12, 50, 31, someMove(12, 28), LowerBound);
    table->storeStrong(key, 3, 10, 31, Move(), UpperBound);  // much shallower, this search: kept out
    EXPECT_EQ(depthOf(key), 12);
    table->storeStrong(key, 9, 20, 31, Move(), UpperBound);  // close enough: replaces, the move stays
    const HashEntry* entry = table->probeStrong(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 9);
    EXPECT_EQ(entry->bound, UpperBound);
    EXPECT_TRUE(sameMove(entry->move(), someMove(12, 28)));
    table->storeStrong(key, 1, 7, 31, Move(), ExactScore);  // an exact score always replaces
    EXPECT_EQ(depthOf(key), 1);
    table->newSearch();
    table->storeStrong(key, 0, 7, 31, Move(), UpperBound);  // and so does anything of a later search
    EXPECT_EQ(depthOf(key), 0);
}

TEST_F(StrongTableTest, FieldsComeBackAtTheirWidestValues) {
    Move promotion = someMove(55, 63);
    promotion.isPromotion = 1;
    promotion.promotion = Knight;
    struct Case {
        int depth, score, staticEval, bound;
        Move move;
    };
    const Case cases[] = {{255, -MateScore, NoStaticEval, LowerBound, promotion},
                          {0, MateScore, 32767, UpperBound, someMove(63, 0)},
                          {7, -1, -NetworkScoreLimit, ExactScore, Move()}};
    std::uint64_t key = 0xFEDCBA9876543210ull;
    for (int age = 0; age < HashTable::AgeCycle + 2; ++age) table->newSearch();
    for (const Case& c : cases) {
        key += 0x100001;
        table->storeStrong(key, c.depth, c.score, c.staticEval, c.move, c.bound);
        const HashEntry* entry = table->probeStrong(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->depth, c.depth);
        EXPECT_EQ(entry->score, c.score);
        EXPECT_EQ(entry->staticEval, c.staticEval);
        EXPECT_EQ(entry->bound, c.bound);
        EXPECT_EQ(entry->age, table->currentAge());
        EXPECT_TRUE(sameMove(entry->move(), c.move));
        EXPECT_EQ(entry->move().from, c.move.from);
    }
}

TEST_F(StrongTableTest, HashfullCountsThisSearchsEntriesAndAFormatChangeEmpties) {
    table->resize(1);
    // Consecutive keys fill consecutive buckets' first entries, half of them the sample's.
    for (std::uint64_t k = 0; k < 500; ++k) table->storeStrong(k, 1, 0, 0, Move(), UpperBound);
    // The sample is the first 1000 entries, the 250 buckets' four each: a quarter in use.
    EXPECT_EQ(table->hashfull(), 250);
    for (std::uint64_t k = 0; k < 250; ++k)
        for (std::uint64_t n = 1; n < 4; ++n) table->storeStrong(k | n << 40, 1, 0, 0, Move(), UpperBound);
    EXPECT_EQ(table->hashfull(), 1000);
    table->newSearch();
    EXPECT_EQ(table->hashfull(), 0);
    table->storeStrong(0, 1, 0, 0, Move(), UpperBound);
    EXPECT_EQ(table->hashfull(), 1);
    EXPECT_NE(table->probeStrong(1ull << 40), nullptr);
    table->setStrongFormat(false);
    table->setStrongFormat(true);
    EXPECT_EQ(table->probeStrong(1ull << 40), nullptr);
}

}  // namespace
}  // namespace qev
