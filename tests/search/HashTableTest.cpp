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

}  // namespace
}  // namespace qev
