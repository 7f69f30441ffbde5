/*
 * Turns the words of the command line into a ProgramArguments value, then carries that value to an
 * Engine. Parsing touches no engine: it walks the words once and stops at the first bad one with a
 * message in error, so nothing has been changed when a command line is refused. Applying comes
 * second and follows a fixed order, files first, then the table, the threads, the search profile
 * and the strength level. Refused files end the start-up, while a table that cannot be had costs
 * only a note.
 */
#include "frontend/ProgramArguments.h"

#include <cstdio>
#include <string_view>

#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "search/HashTable.h"
#include "search/Search.h"

namespace qev {

namespace {

// A plain count: digits only, within the range.
std::optional<long long> readCount(const char* text, long long low, long long high) {
    const std::string_view word(text);
    // The first character is tested here, so "-5", "+5" and the empty word are refused before
    // readDecimal sees them. The bounds the callers pass all fit an int, which is what lets them
    // narrow the result with a plain cast.
    if (word.empty() || word[0] < '0' || word[0] > '9') return std::nullopt;
    const auto decimal = readDecimal(word);
    if (!decimal || decimal->tooLarge || decimal->value < low || decimal->value > high) return std::nullopt;
    return decimal->value;
}

// The command a word names, if any.
std::optional<ProgramCommand> commandOf(std::string_view word) {
    // The match is exact and minds the case: "UCI" is no command and ends as an unknown argument.
    if (word == "uci") return ProgramCommand::Uci;
    if (word == "xboard") return ProgramCommand::XBoard;
    if (word == "bench") return ProgramCommand::Bench;
    return std::nullopt;
}

}  // namespace

void printProgramHelp() {
    std::printf("%s\n", ProgramUsage);
    std::printf("Without a command qev starts the console at the prompt \"qev> \"; \"help\" there lists its commands.\n");
    std::printf("  uci             starts in the UCI protocol, for a GUI\n");
    std::printf("  xboard          starts in the XBoard protocol, for a GUI\n");
    // The limits printed are the constants the parser checks against, so the help follows when one
    // of them changes.
    std::printf("  bench [DEPTH]   searches the bench positions to DEPTH (1 to %d, default %d), one line each,\n"
                "                  then prints the node total, the time and the speed, as qev-tool bench does\n",
                MaxBenchDepth, DefaultBenchDepth);
    std::printf("  --threads N     searches on N threads (default 1, at most the hardware threads)\n");
    std::printf("  --hash MIB      gives the transposition table MIB MiB (%d to %d, default %d)\n",
                HashTable::MinMegabytes, HashTable::MaxMegabytes, HashTable::DefaultMegabytes);
    std::printf("  --weights FILE  plays with the tunable weights of a weights file\n");
    std::printf("  --net FILE|none the strong search's evaluation: a network file, or none for the hand-made\n"
                "                  evaluation (default: the built-in network, where the build has one)\n");
    std::printf("  --search designed|strong\n"
                "                  searches by the designed rules, the search as it was built (the default),\n"
                "                  or by the strong ones, for full strength\n");
    std::printf("  --elo N         plays at about N Elo (%d to %d), the strong rules held back for people\n",
                LowestElo, HighestElo);
    std::printf("  -h, --help      prints this help\n");
}

// Commands and options may come in any order, and a repeated option overwrites the earlier value.
// An option that takes a value moves i on to it, so the loop's own step then lands on the next
// name.
std::optional<ProgramArguments> parseProgramArguments(int count, const char* const* arguments, std::string& error) {
    ProgramArguments parsed;
    std::string_view commandWord;  // the first command's, to name it when another follows
    for (int i = 0; i < count; ++i) {
        const std::string_view name(arguments[i]);
        // Help asks for nothing else: what follows it is not read.
        if (name == "--help" || name == "-h") {
            // A command read earlier gives way to the help, but a bad word ahead of it has already
            // ended the parse with its error.
            parsed.command = ProgramCommand::Help;
            return parsed;
        }
        if (const auto command = commandOf(name)) {
            // The same command twice is refused as well, since only the presence of an earlier one
            // counts.
            if (!commandWord.empty()) {
                error = "one command only, not \"" + std::string(commandWord) + "\" and \"" + std::string(name) + "\"";
                return std::nullopt;
            }
            commandWord = name;
            parsed.command = *command;
            // The bench's depth is the word after it when that is a number.
            const bool depthFollows = i + 1 < count && arguments[i + 1][0] >= '0' && arguments[i + 1][0] <= '9';
            // "bench 12" uses up both words, while "bench --threads 2" keeps the default depth and
            // leaves --threads to the next round. After any other command a number is an unknown
            // argument.
            if (*command == ProgramCommand::Bench && depthFollows) {
                const char* value = arguments[++i];
                const auto depth = readCount(value, 1, MaxBenchDepth);
                if (!depth) {
                    error = "bench takes a depth from 1 to " + std::to_string(MaxBenchDepth) + ", not \"" +
                            std::string(value) + "\"";
                    return std::nullopt;
                }
                parsed.benchDepth = static_cast<int>(*depth);
            }
            continue;
        }
        // Checked before the value is looked for, so a misspelt last word is called unknown rather
        // than short of a value. It also leaves --hash as the one name the final else below can
        // mean.
        if (name != "--threads" && name != "--hash" && name != "--weights" && name != "--net" && name != "--search" &&
            name != "--elo") {
            error = "unknown argument \"" + std::string(name) + "\"";
            return std::nullopt;
        }
        if (i + 1 >= count) {
            error = std::string(name) + (name == "--weights"  ? " needs a file"
                                         : name == "--net"    ? " needs a file or none"
                                         : name == "--search" ? " needs designed or strong"
                                                              : " needs a number");
            return std::nullopt;
        }
        // The next word is the value whatever it looks like: "--weights --hash" names a file
        // called "--hash".
        const char* value = arguments[++i];
        if (name == "--weights") {
            parsed.weightsFile = value;
        } else if (name == "--net") {
            // An empty word would read as the built-in network, which is the default anyway.
            parsed.network = *value != '\0' ? value : BuiltInNetworkWord;
        } else if (name == "--search") {
            const auto profile = parseSearchProfile(value);
            if (!profile) {
                error = "--search takes designed or strong, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.searchProfile = *profile;
        } else if (name == "--elo") {
            const auto elo = readCount(value, LowestElo, HighestElo);
            if (!elo) {
                error = "--elo takes an Elo from " + std::to_string(LowestElo) + " to " + std::to_string(HighestElo) +
                        ", not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.elo = static_cast<int>(*elo);
        } else if (name == "--threads") {
            // The upper bound, 1048576, only keeps the count within an int; the machine's own
            // limit is applied below by clamping. On 8 hardware threads "--threads 64" becomes 8
            // with a note, not an error.
            const auto threads = readCount(value, 1, 1 << 20);
            if (!threads) {
                error = "--threads takes a count of 1 or more, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.threads = static_cast<int>(*threads);
            parsed.threadsGiven = true;
            if (parsed.threads > hardwareThreads()) {
                // Written before the clamp, while parsed.threads still holds the count asked for.
                parsed.note = "--threads " + std::to_string(parsed.threads) + " is more than the " +
                              std::to_string(hardwareThreads()) + " hardware threads; using " +
                              std::to_string(hardwareThreads());
                parsed.threads = hardwareThreads();
            }
        } else {
            const auto mebibytes = readCount(value, HashTable::MinMegabytes, HashTable::MaxMegabytes);
            if (!mebibytes) {
                error = "--hash takes MiB from " + std::to_string(HashTable::MinMegabytes) + " to " +
                        std::to_string(HashTable::MaxMegabytes) + ", not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.hashMebibytes = static_cast<int>(*mebibytes);
        }
    }
    return parsed;
}

bool applyProgramArguments(const ProgramArguments& arguments, Engine& engine, std::string& error, std::string& note) {
    // An empty string skips the call, so an engine built with weights of its own keeps them;
    // loadWeights with an empty path would bring back the built-in ones.
    if (!arguments.weightsFile.empty() && !engine.loadWeights(arguments.weightsFile, error)) return false;
    if (!arguments.network.empty() && !engine.loadNetwork(arguments.network, error)) return false;
    if (arguments.hashMebibytes != 0 && !engine.resizeHash(arguments.hashMebibytes)) {
        note = "no memory for a table of " + std::to_string(arguments.hashMebibytes) + " MiB; it keeps " +
               std::to_string(HashTable::DefaultMegabytes) + " MiB";
    }
    // Set even when the resize failed: it records that a size was asked for, not that it was
    // obtained.
    engine.hashFromArguments = arguments.hashMebibytes != 0;
    // After the table: the helpers search the one the engine keeps.
    engine.setThreads(arguments.threads);
    // The count alone could not tell "--threads 1" from no option at all, so the flag comes from
    // the parser.
    engine.threadsFromArguments = arguments.threadsGiven;
    engine.setSearchProfile(arguments.searchProfile);
    // The level is set before the limit is switched on. The profile chosen above stays stored,
    // though a limited engine plays by the strong rules.
    if (arguments.elo) {
        engine.setElo(*arguments.elo);
        engine.setLimitStrength(true);
    }
    return true;
}

bool setUpEngine(const ProgramArguments& arguments, Engine& engine) {
    std::string error, note;
    if (!applyProgramArguments(arguments, engine, error, note)) {
        // Standard output belongs to the protocols, where a GUI would read this line as an answer.
        std::fprintf(stderr, "qev: %s\n", error.c_str());
        return false;
    }
    if (!note.empty()) std::fprintf(stderr, "qev: %s\n", note.c_str());
    return true;
}

}  // namespace qev
