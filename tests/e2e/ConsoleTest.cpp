/*
 * Feeds whole scripts to the console program through standard input and checks what it prints,
 * mostly byte for byte. Each script runs in a new process, so no game, limit or level carries over
 * from one check to the next. The expected texts are put together from the banner, a prompt for
 * each command read, and that command's reply before the next prompt. Because the prompt is
 * printed before the read, a script that simply runs out ends in a prompt, while one that quits
 * ends in the farewell line.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;

using testing::Banner;

// The text is compared exactly, spelling included, so a change to the program's help has to be
// made here too.
const std::string Help =
    "go - computer plays for the side to move\n"
    "off - computer stops playing\n"
    "st n - search for n seconds per move\n"
    "sd n - search whit n depth per move\n"
    "elo n - play at about n Elo (1400 to 2200); elo off - play at full strength\n"
    "undo - takes back a move\n"
    "new - starts a new game\n"
    "test n - test n games with the testAndTune tool\n"
    "quit - quit the program\n"
    "evolution n - learn from sefl-play during n generations of a 50 members population\n"
    "xboard - switch to XBoard mode\n"
    "Enter moves in coordinate notation, e.g., e2e4, e7e8Q\n";

// Runs one script to its end. Running out of input counts as a normal end just like quit, so both
// must give status 0. A wrong status is reported without stopping, and the output is still
// returned for the caller's comparison.
std::string console(const std::string& input) {
    const auto result = runProcess(QEV_BINARY, {}, input);
    EXPECT_EQ(result.exitStatus, 0);
    return result.output;
}

TEST(Console, BannerHelpQuitAndEndOfInput) {
    // With nothing to read, the banner and one prompt still appear.
    EXPECT_EQ(console(""), Banner + "qev> ");
    EXPECT_EQ(console("help\nquit\n"), Banner + "qev> " + Help + "qev> Program quit\n");
    // quit ends the program at once: the two words behind it get neither a prompt nor a refusal.
    EXPECT_EQ(console("quit extra words\n"), Banner + "qev> Program quit\n");
}

TEST(Console, IllegalMovesAndWordsThatAreNoCommand) {
    // The long word must be refused once, as one word. If it were read in pieces, each piece would
    // bring its own refusal and prompt, and the count below would no longer fit.
    const std::string longWord(5000, 'x');
    // E2E4 is refused although e2e4 is legal, so the squares must be in lower case. The last e2e4
    // is refused because the first one has already been played and Black is to move.
    EXPECT_EQ(console("e2e5 E2E4 hello " + longWord + " e2e4 e2e4\n"),
              Banner + "qev> Illegal move.\nqev> Illegal move.\nqev> Illegal move.\nqev> Illegal move.\nqev> " +
                  "qev> Illegal move.\nqev> ");
}

// Three undos follow two moves: the third finds nothing to take back and prints nothing. After
// new, e7e5 is refused because White moves first. In the second script st takes x and sd takes the
// first e2e4 as their arguments, so only the second e2e4 is a move: three commands and the end of
// input make four prompts.
TEST(Console, UndoNewAndLimitArguments) {
    // Moves taken back with undo can be played again; new restores the initial position.
    EXPECT_EQ(console("e2e4 e7e5 undo undo undo e2e4 e7e5 new e7e5 e2e4\n"),
              Banner + "qev> qev> qev> qev> qev> qev> qev> qev> qev> Illegal move.\nqev> qev> ");
    // A limit word without a number keeps the limits and consumes only its argument.
    EXPECT_EQ(console("st x sd e2e4 e2e4\n"), Banner + "qev> qev> qev> qev> ");
    // The input ends while st waits for its argument, so there is no second prompt.
    EXPECT_EQ(console("st"), Banner + "qev> ");
}

// elo sets a level or full strength and says which; a word it cannot take changes nothing.
// A level answers with a legal move of its own search.
TEST(Console, EloSetsALevelOrFullStrength) {
    // 1399 and 2201 lie just outside the range on either side. The last elo has no argument, so
    // the output ends at the prompt it was read from, without a reply.
    EXPECT_EQ(console("elo 1800 elo 1399 elo 2201 elo x elo off elo"),
              Banner + "qev> Playing at about 1800 Elo\nqev> elo takes a number from 1400 to 2200, or off\n" +
                  "qev> elo takes a number from 1400 to 2200, or off\nqev> elo takes a number from 1400 to 2200, or off\n" +
                  "qev> Playing at full strength\nqev> ");
    // Only the form of the answer is fixed here; the move and the depths are left open.
    const std::string game = console("elo 1400\ngo\n");
    EXPECT_TRUE(std::regex_search(game, std::regex("\nComputer's move: [a-h][1-8][a-h][1-8] depth: \\d+/\\d+\nqev> $")))
        << game;
}

// Ranks 8 to 1 from the top, files below, then the side to move and the FEN.
TEST(Console, BoardShowsThePositionAndChangesNothing) {
    const std::string start =
        "8  r n b q k b n r\n"
        "7  p p p p p p p p\n"
        "6  . . . . . . . .\n"
        "5  . . . . . . . .\n"
        "4  . . . . . . . .\n"
        "3  . . . . . . . .\n"
        "2  P P P P P P P P\n"
        "1  R N B Q K B N R\n"
        "   a b c d e f g h\n"
        "White to move\n"
        "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";
    // Asking twice shows that printing the board leaves the position as it was.
    EXPECT_EQ(console("board board\n"), Banner + "qev> " + start + "qev> " + start + "qev> ");
    // The en passant field names e3 after the double step, even though no Black pawn stands where
    // it could capture there.
    const std::string afterE4 =
        "8  r n b q k b n r\n"
        "7  p p p p p p p p\n"
        "6  . . . . . . . .\n"
        "5  . . . . . . . .\n"
        "4  . . . . P . . .\n"
        "3  . . . . . . . .\n"
        "2  P P P P . P P P\n"
        "1  R N B Q K B N R\n"
        "   a b c d e f g h\n"
        "Black to move\n"
        "FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
    // undo has to bring back the side to move, the en passant field and the counters along with
    // the pawn, since the text must equal the first one in full.
    EXPECT_EQ(console("e2e4 board undo board\n"),
              Banner + "qev> qev> " + afterE4 + "qev> qev> " + start + "qev> ");
}

// Book notation beside coordinate notation, in one game.
TEST(Console, MovesInStandardAlgebraicNotation) {
    // Ten words give ten prompts before the board. The half-move clock reads 1 because dxc6 set it
    // to zero and castling is the one quiet move since; the move number is 5 because Black's fifth
    // move is next.
    EXPECT_EQ(console("e4 e7e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6 O-O board\n"),
              Banner + "qev> qev> qev> qev> qev> qev> qev> qev> qev> qev> "
                       "8  r . b q k b n r\n"
                       "7  . p p . . p p p\n"
                       "6  p . p . . . . .\n"
                       "5  . . . . p . . .\n"
                       "4  . . . . P . . .\n"
                       "3  . . . . . N . .\n"
                       "2  P P P P . P P P\n"
                       "1  R N B Q . R K .\n"
                       "   a b c d e f g h\n"
                       "Black to move\n"
                       "FEN: r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 1 5\n"
                       "qev> ");
    // Nd2 could be either knight; the others are not legal for Black here.
    EXPECT_EQ(console("d4 d5 Nf3 Nf6 Nd2 Nbd2 e8=Q Bxd5 O-O exd5 board\n").substr(Banner.size()),
              "qev> qev> qev> qev> qev> Illegal move.\nqev> qev> Illegal move.\nqev> Illegal move.\n"
              "qev> Illegal move.\nqev> Illegal move.\nqev> "
              "8  r n b q k b . r\n"
              "7  p p p . p p p p\n"
              "6  . . . . . n . .\n"
              "5  . . . p . . . .\n"
              "4  . . . P . . . .\n"
              "3  . . . . . N . .\n"
              "2  P P P N P P P P\n"
              "1  R . B Q K B . R\n"
              "   a b c d e f g h\n"
              "Black to move\n"
              "FEN: rnbqkb1r/ppp1pppp/5n2/3p4/3P4/5N2/PPPNPPPP/R1BQKB1R b KQkq - 3 3\n"
              "qev> ");
    // A mark of check or mate is allowed.
    const std::string mate = console("f3 e5 g4 Qh4# board\n");
    // The prompts run straight into the board, so none of the four moves was refused, the one
    // marked with # included. In rank 8 the queen's square d8 is empty.
    EXPECT_NE(mate.find("qev> qev> qev> qev> qev> 8  r n b . k b n r\n"), std::string::npos) << mate;
    EXPECT_NE(mate.find("\nFEN: rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\n"), std::string::npos);
}

// A pawn on b7 that can take the rook on a8: the letter, in either case, names the piece; no
// letter or one that names no piece gives a queen, and book notation reads as before.
TEST(Console, PromotionLetterChoosesThePiece) {
    // Eight plies bring White's pawn to b7 by way of b5 and a6. Black's knight has left b8 for c6,
    // and the rook is still on a8 to be taken.
    const std::string toPromotion = "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 ";
    // Ten prompts: eight for the moves above, one for the promotion and one for board.
    const std::string prompts = Banner + "qev> qev> qev> qev> qev> qev> qev> qev> qev> qev> ";
    struct Case {
        const char* move;
        char piece;
    };
    // A king or an unknown letter gives a queen instead of a refusal. In book notation the equals
    // sign may be left out, as in bxa8b, where the last b is the bishop and the first one the
    // pawn's file.
    constexpr Case Cases[] = {
        {"b7a8n", 'N'}, {"b7a8b", 'B'}, {"b7a8r", 'R'}, {"b7a8q", 'Q'}, {"b7a8N", 'N'}, {"b7a8B", 'B'},
        {"b7a8R", 'R'}, {"b7a8Q", 'Q'}, {"b7a8", 'Q'},  {"b7a8k", 'Q'}, {"b7a8x", 'Q'}, {"bxa8=N", 'N'},
        {"bxa8=q", 'Q'}, {"bxa8=r", 'R'}, {"bxa8b", 'B'},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.move);
        // Taking the rook on a8 also ends Black's right to castle on that side, so the FEN keeps
        // KQk whichever piece is chosen.
        EXPECT_EQ(console(toPromotion + c.move + " board\n"),
                  prompts + "8  " + static_cast<char>(c.piece) +
                      " . . q k b n r\n"
                      "7  . . p p p p p p\n"
                      "6  . . n . . . . .\n"
                      "5  . . . . . . . .\n"
                      "4  . . . . . . . .\n"
                      "3  . . . . . . . .\n"
                      "2  . P P P P P P P\n"
                      "1  R N B Q K B N R\n"
                      "   a b c d e f g h\n"
                      "Black to move\n"
                      "FEN: " + static_cast<char>(c.piece) + "2qkbnr/2pppppp/2n5/8/8/8/1PPPPPPP/RNBQKBNR b KQk - 0 5\n"
                      "qev> ");
    }
}

// A game holds 640 plies. Each of them is accepted with a bare prompt, and the next move is
// refused without ending the program, which still prints its prompt.
TEST(Console, FullGameRefusesFurtherMoves) {
    std::string input;
    for (const auto& move : testing::knightShuffle(640)) input += move + " ";
    input += "g1f3\n";
    std::string expected = Banner;
    for (int ply = 0; ply < 640; ++ply) expected += "qev> ";
    expected += "qev> Illegal move.\nqev> ";
    EXPECT_EQ(console(input), expected);
}

}  // namespace
}  // namespace qev
