/*
 * Describes one game between two engines as a GameOrder, turns it into command line arguments and
 * back, and plays it. testGame and evolutionGame fill in the names, colours and limits of an
 * order; orderArguments writes it as pairs of option and value, and parseOrder reads such pairs
 * and refuses an order that cannot be played. playOrder then builds the engines, writes the game
 * to a record and returns the score from engine 1's side, while engine1ScoreFromConsole gets that
 * score from printed text. The writers and readers of lists must change together, since a list
 * carries values in a fixed order with no names.
 */
#include "tuning/GameOrder.h"

#include <stdexcept>

#include <cstring>
#include <memory>
#include <string_view>

#include "board/Board.h"
#include "board/Random.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "tuning/GameFile.h"
#include "tuning/TestAndTune.h"

namespace qev {

namespace {

// The position in the list is the only thing that says which weight a number belongs to, so the
// order must stay that of readWeightList.
std::string weightList(const EvaluationParameters& weights) {
    std::string text;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        if (t > 0) text += ',';
        text += std::to_string(weights.tunableWeight(t));
    }
    return text;
}

// 35 comma-separated integers; each is clamped to its weight's range as the members file's are.
bool readWeightList(std::string_view text, EvaluationParameters& weights) {
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const auto number = readDecimal(item);
        if (!number || number->tooLarge) return false;
        // Weights are set as they are read, so a list that fails halfway leaves the earlier ones
        // changed; parseOrder drops the whole order then.
        weights.setTunableWeight(t, static_cast<double>(number->value));
        // Only the last number may stand without a comma after it, and it must. This refuses a
        // short list at its last number and a long one at the comma after the 35th.
        if ((comma == std::string_view::npos) != (t == TunableCount - 1)) return false;
        if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
    }
    return true;
}

// The tapered numbers but the king's, which is not fitted: 80 comma-separated integers.
std::string taperedList(const TaperedWeights& weights) {
    std::string text;
    for (int number = 0; number < TaperedCount; ++number) {
        const WeightRange range = TaperedWeights::range(number);
        // A range of a single value marks a number that is not fitted. readTaperedList skips by
        // the same test; if the two differed, every later value would land on the wrong number.
        if (range.low == range.high) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(weights.value(number));
    }
    return text;
}

// Each value is clamped to its range, as a weight list's are.
bool readTaperedList(std::string_view text, std::optional<TaperedWeights>& weights) {
    // Reading goes into a copy that starts from the default weights, so skipped numbers have a
    // value and the caller's weights stay as they were when the list is bad.
    TaperedWeights read = TaperedWeights::untapered(EvaluationParameters());
    bool first = true;
    for (int number = 0; number < TaperedCount; ++number) {
        const WeightRange range = TaperedWeights::range(number);
        if (range.low == range.high) continue;
        if (!first) {
            // The comma is left in place by the step before and taken here, so a list that ends
            // too early is found as an empty text.
            if (text.empty() || text.front() != ',') return false;
            text.remove_prefix(1);
        }
        first = false;
        const std::size_t comma = text.find(',');
        const auto value = readDecimal(text.substr(0, comma));
        if (!value || value->tooLarge) return false;
        read.setValue(number, static_cast<double>(value->value));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma);
    }
    // Anything left after the last number, even a lone comma, makes the list too long.
    if (!text.empty()) return false;
    weights = read;
    return true;
}

// Both bounds are allowed values. Text that is no number, a number too large to read and one out
// of range all give nothing, so callers need a single test.
std::optional<long long> readNumber(std::string_view text, long long low, long long high) {
    const auto number = readDecimal(text);
    if (!number || number->tooLarge || number->value < low || number->value > high) return std::nullopt;
    return number->value;
}

// Win texts are the names with " wins", so a result line says whose it is.
void nameSides(GameOrder& order, const std::string& engine1, const std::string& engine2) {
    order.whiteName = order.engine1White ? engine1 : engine2;
    order.blackName = order.engine1White ? engine2 : engine1;
    order.engine1WinText = engine1 + " wins";
    order.engine2WinText = engine2 + " wins";
}

// Members count from 0 in the code and from 1 in names: member 0 is "Member 1".
std::string memberName(int member) { return "Member " + std::to_string(member + 1); }

std::string joined(const std::vector<std::string>& moves) {
    std::string text;
    for (const std::string& move : moves) text += (text.empty() ? "" : ",") + move;
    return text;
}

// An empty text gives no items and a comma at the end adds none, but two commas in a row give an
// empty item between them.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        items.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return items;
}

// Empty when the start moves are a game from the initial position that the engines can go on with.
std::string startMovesError(const GameOrder& order) {
    // The moves are played on a board of their own, as each can only be read in the position that
    // the ones before it lead to.
    auto board = std::make_unique<Board>();
    for (std::size_t ply = 0; ply < order.startMoves.size(); ++ply) {
        const std::string& text = order.startMoves[ply];
        const Move move = parseMoveEitherCase(*board, text);
        // Moves are numbered from 1 in the message, so the first is start move 1.
        if (move.isEmpty())
            return "start move " + std::to_string(ply + 1) + " (\"" + text + "\") cannot be played";
        board->makeMove(move);
    }
    // The stop comes after Black's last move: start moves that reach it leave the engines no game.
    if (order.startMoves.size() >= 2 * static_cast<std::size_t>(order.moveLimit))
        return std::to_string(order.startMoves.size()) + " start moves leave no move before the limit of " +
               std::to_string(order.moveLimit) + " moves a side";
    return {};
}

}  // namespace

// Engine 1 has White in odd games and Black in even ones, so the colours alternate through a test.
// The weights and the seed are not set here.
GameOrder testGame(int game) {
    GameOrder order;
    order.engine1White = game % 2 == 1;
    order.round = game;
    nameSides(order, "Engine 1", "Engine 2");
    order.timeLimit = TestTimeLimit;
    order.moveLimit = GameMoveLimit;
    return order;
}

// Member a is engine 1 in whichever round, so a score for engine 1 is one from a's side; only the
// colours change, with a White in round 1 and Black otherwise.
GameOrder evolutionGame(int a, int b, int round) {
    GameOrder order;
    order.engine1White = round == 1;
    order.round = round;
    nameSides(order, memberName(a), memberName(b));
    order.timeLimit = EvolutionTimeLimit;
    order.moveLimit = GameMoveLimit;
    return order;
}

// Ends in a space and not a newline, so the next text printed carries on the same line.
std::string testGameLine(int game) { return "\ngame " + std::to_string(game) + " started "; }

std::string evolutionGameLine(const GameOrder& order, int game) {
    const std::tm local = localTime(order.start);
    // The stamp takes 19 characters and its terminator with a four-digit year.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &local);
    return "\n" + std::string(stamp) + " game " + std::to_string(game) + " started: " + order.whiteName + " vs. " +
           order.blackName + "\n";
}

// Each option is followed by exactly one value, even the yes or no ones, because parseOrder walks
// the list in steps of two.
std::vector<std::string> orderArguments(const GameOrder& order) {
    std::vector<std::string> arguments = {"--engine1", weightList(order.engine1),
            "--engine2", weightList(order.engine2),
            "--engine1-plays", order.engine1White ? "white" : "black",
            "--round", std::to_string(order.round),
            "--white", order.whiteName,
            "--black", order.blackName,
            "--engine1-wins", order.engine1WinText,
            "--engine2-wins", order.engine2WinText,
            "--time", std::to_string(order.timeLimit),
            "--moves", std::to_string(order.moveLimit),
            "--seed", std::to_string(order.seed),
            "--start", std::to_string(static_cast<long long>(order.start)),
            "--move-limit-tag", order.moveLimitTag ? "yes" : "no"};
    // Named only when it is not the default, so the designed games' commands read as they always did.
    if (order.searchProfile != SearchProfile::Designed) {
        arguments.insert(arguments.end(), {"--search", searchProfileName(order.searchProfile)});
    }
    // An optional part is written only when the order has it. parseOrder leaves a part that is not
    // named at its default, so the order read back lacks the same parts.
    if (!order.startMoves.empty()) arguments.insert(arguments.end(), {"--start-moves", joined(order.startMoves)});
    if (order.engine1Tapered) arguments.insert(arguments.end(), {"--engine1-tapered", taperedList(*order.engine1Tapered)});
    if (order.engine2Tapered) arguments.insert(arguments.end(), {"--engine2-tapered", taperedList(*order.engine2Tapered)});
    if (!order.engine1Network.empty()) arguments.insert(arguments.end(), {"--engine1-net", order.engine1Network});
    if (!order.engine2Network.empty()) arguments.insert(arguments.end(), {"--engine2-net", order.engine2Network});
    if (order.engine1Search) arguments.insert(arguments.end(), {"--engine1-search", strongParameterList(*order.engine1Search)});
    if (order.engine2Search) arguments.insert(arguments.end(), {"--engine2-search", strongParameterList(*order.engine2Search)});
    return arguments;
}

// The first argument must already be an option, not the program's name. Options may come in any
// order, and one given twice takes its last value. On failure nothing is returned and error says
// why; an order that is returned leaves error empty.
std::optional<GameOrder> parseOrder(int argc, const char* const* argv, std::string& error) {
    GameOrder order;
    order.moveLimit = GameMoveLimit;
    // An order without a start time counts as started now.
    order.start = std::time(nullptr);
    // These record that the options without a usable default were given; they are checked together
    // once all arguments are read.
    bool engine1 = false, engine2 = false, colour = false, time = false, seed = false;
    for (int i = 0; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            error = std::string(option) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = argv[i + 1];
        bool good = true;
        if (option == "--engine1") {
            // One assignment sets both the outcome of this option and the mark that it was seen.
            good = engine1 = readWeightList(value, order.engine1);
        } else if (option == "--engine2") {
            good = engine2 = readWeightList(value, order.engine2);
        } else if (option == "--engine1-tapered") {
            good = readTaperedList(value, order.engine1Tapered);
        } else if (option == "--engine2-tapered") {
            good = readTaperedList(value, order.engine2Tapered);
        } else if (option == "--engine1-net") {
            order.engine1Network = value;
        } else if (option == "--engine2-net") {
            order.engine2Network = value;
        } else if (option == "--engine1-search" || option == "--engine2-search") {
            auto& parameters = option == "--engine1-search" ? order.engine1Search : order.engine2Search;
            parameters = readStrongParameterList(value, error);
            if (!parameters) {
                // The reader's own message is kept, with the option in front, as it says more than
                // the general bad value text below.
                error = std::string(option) + ": " + error;
                return std::nullopt;
            }
        } else if (option == "--engine1-plays") {
            good = colour = value == "white" || value == "black";
            // Any text but "white" gives false here, and the line before has already marked those
            // other than "black" as bad.
            order.engine1White = value == "white";
        } else if (option == "--round") {
            const auto number = readNumber(value, 0, 1000000000);
            good = number.has_value();
            // Stored only after the range check, so the narrowing to int cannot lose anything: the
            // upper bound of 1000000000 fits.
            if (good) order.round = static_cast<int>(*number);
        } else if (option == "--white") {
            order.whiteName = value;
        } else if (option == "--black") {
            order.blackName = value;
        } else if (option == "--engine1-wins") {
            order.engine1WinText = value;
        } else if (option == "--engine2-wins") {
            order.engine2WinText = value;
        } else if (option == "--time") {
            const auto number = readNumber(value, 1, 3600000);
            good = time = number.has_value();
            if (good) order.timeLimit = static_cast<int>(*number);
        } else if (option == "--moves") {
            // A game's history holds 640 plies; the stop comes well before.
            const auto number = readNumber(value, 1, 300);
            good = number.has_value();
            if (good) order.moveLimit = static_cast<int>(*number);
        } else if (option == "--seed") {
            // The bound is the largest 32-bit value, so every seed that passes survives the cast
            // unchanged.
            const auto number = readNumber(value, 0, UINT32_MAX);
            good = seed = number.has_value();
            if (good) order.seed = static_cast<std::uint32_t>(*number);
        } else if (option == "--start") {
            const auto number = readNumber(value, 0, 1LL << 40);
            good = number.has_value();
            if (good) order.start = static_cast<std::time_t>(*number);
        } else if (option == "--search") {
            const auto profile = parseSearchProfile(value);
            good = profile.has_value();
            if (good) order.searchProfile = *profile;
        } else if (option == "--start-moves") {
            // Only split here: whether the moves can be played also depends on the move limit, and
            // --moves may still follow.
            order.startMoves = split(value);
        } else if (option == "--move-limit-tag") {
            good = value == "yes" || value == "no";
            order.moveLimitTag = value == "yes";
        } else {
            error = "unknown option " + std::string(option);
            return std::nullopt;
        }
        if (!good) {
            error = "bad value \"" + std::string(value) + "\" for " + std::string(option);
            return std::nullopt;
        }
    }
    // Also the answer to an empty argument list, for which the loop never runs.
    if (!engine1 || !engine2 || !colour || !time || !seed) {
        error = "--engine1, --engine2, --engine1-plays, --time and --seed are needed";
        return std::nullopt;
    }
    // The win texts tell the results apart, so they must differ from each other and from the draw's.
    if (order.engine1WinText.empty() || order.engine2WinText.empty() || order.engine1WinText == order.engine2WinText ||
        order.engine1WinText == "Draw" || order.engine2WinText == "Draw") {
        error = "--engine1-wins and --engine2-wins must be two different texts other than Draw";
        return std::nullopt;
    }
    // Runs last, when the move limit is final. With a limit of 3 moves a side, 5 start moves pass
    // and 6 are refused.
    if (error = startMovesError(order); !error.empty()) return std::nullopt;
    return order;
}

// Settings that the order leaves out are not touched, so the engine keeps what it was built with.
// The search profile is the exception: it is set for both engines in every case.
OrderEngines orderEngines(const GameOrder& order) {
    OrderEngines engines{std::make_unique<Engine>(order.engine1), std::make_unique<Engine>(order.engine2)};
    if (order.engine1Tapered) engines.engine1->setWeights(order.engine1, *order.engine1Tapered);
    if (order.engine2Tapered) engines.engine2->setWeights(order.engine2, *order.engine2Tapered);
    engines.engine1->setSearchProfile(order.searchProfile);
    engines.engine2->setSearchProfile(order.searchProfile);
    if (order.engine1Search) engines.engine1->search->setParameters(*order.engine1Search);
    if (order.engine2Search) engines.engine2->search->setParameters(*order.engine2Search);
    std::string error;
    // An empty name means no network and nothing is loaded. A network that fails to load throws,
    // so that no game is played with another evaluation than the one ordered; the engines built so
    // far are freed on the way out.
    if (!order.engine1Network.empty() && !engines.engine1->loadNetwork(order.engine1Network, error))
        throw std::runtime_error(error);
    if (!order.engine2Network.empty() && !engines.engine2->loadNetwork(order.engine2Network, error))
        throw std::runtime_error(error);
    return engines;
}

int playOrder(const GameOrder& order, std::FILE* record) {
    // Owns both engines for the whole game. The tools below hold plain pointers to them, so this
    // must stay declared before the tools and outlive them.
    const OrderEngines engines = orderEngines(order);
    Engine* const first = engines.engine1.get();
    Engine* const second = engines.engine2.get();
    TestAndTune tools;
    tools.engine1 = first;
    tools.engine2 = second;
    first->newGame(true);
    second->newGame(true);
    // Seeded after the engines are built and reset and just before play, so the game's draws start
    // from the order's seed.
    seedRandom(order.seed);
    // The header has to be in the record before playGame adds to it. A 0 for the limit leaves out
    // the MoveLimit tag.
    writeGameHeader(record, order.round, order.whiteName.c_str(), order.blackName.c_str(), order.start,
                    order.moveLimitTag ? order.moveLimit : 0);
    tools.playGame(order.engine1White, order.timeLimit, record, order.engine1WinText.c_str(),
                   order.engine2WinText.c_str(), order.moveLimit, order.startMoves);
    endLastGame(record);
    // Pushes the finished game out of the stream's buffer before the score is returned.
    std::fflush(record);
    // The tools are new for each call, so their win counts cover this game alone and the
    // difference is its score for engine 1.
    return tools.engine1Wins - tools.engine2Wins;
}

// Only the end of the text counts, so a win text printed earlier has no effect. Every other ending
// gives 0, a draw's among them.
int engine1ScoreFromConsole(const GameOrder& order, const std::string& console) {
    const auto endsWith = [&console](const std::string& text) {
        // The newlines on both sides make the match a whole line: a win text of "A wins" is not
        // found at the end of "Team A wins".
        const std::string line = "\n" + text + "\n";
        // The size test comes first, as the subtraction after it would wrap round for a text
        // shorter than the line.
        return console.size() >= line.size() && console.compare(console.size() - line.size(), line.size(), line) == 0;
    };
    if (endsWith(order.engine1WinText)) return 1;
    if (endsWith(order.engine2WinText)) return -1;
    return 0;
}

}  // namespace qev
