/*
 * Settles where test games start, in two stages around the parse. addOpeningOptions binds the
 * options, some to OpeningArguments and some straight to GameStarts. finishOpeningOptions must run
 * after the parse, when the profile and move limit are known: it picks the source of the openings,
 * loads them into the same GameStarts and refuses starts that cannot be used. An empty result lets
 * the command go on.
 */
#include "tools/OpeningOptions.h"

#include "tools/Tool.h"
#include "tuning/TestAndTune.h"

namespace qev {

void addOpeningOptions(ToolArguments& arguments, OpeningArguments& openings, GameStarts& starts) {
    arguments.option("openings", "PGN",
                     "the openings the games start from, a pair of games (one with each colour) to each, in turn; "
                     "none for the initial position (default: tuning/openings.pgn, built in, for the strong "
                     "profile; none for the designed one)",
                     openings.file);
    arguments.option("opening-start", "N", "the opening of the first pair, from 1 (default 1)",
                     [&openings, &starts](std::string_view text) -> std::string {
                         const auto number = parseInteger(text);
                         if (!number || *number < 1 || *number > 1000000000)
                             return "must be an integer from 1 to 1000000000";
                         starts.firstOpening = static_cast<int>(*number);
                         // Recorded apart from the number because an explicit "--opening-start 1"
                         // equals the default, yet must still be refused when there are no
                         // openings.
                         openings.firstGiven = true;
                         return {};
                     });
    arguments.option("random-plies", "R",
                     "random legal plies after the opening, drawn from the seed and the pair, 0 to 40 (default 0)",
                     starts.randomPlies, 0, MaxRandomPlies);
}

std::optional<int> finishOpeningOptions(const ToolArguments& arguments, const OpeningArguments& openings, int moveLimit,
                                        SearchProfile profile, GameStarts& starts) {
    // An empty name means the built-in openings for the strong profile alone; for another profile
    // it is treated like "none" below.
    const bool builtIn = openings.file.empty() && profile == SearchProfile::Strong;
    if (openings.file == "none" || (openings.file.empty() && !builtIn)) {
        if (openings.firstGiven) return arguments.fail("--opening-start goes with openings (--openings PGN)");
    } else {
        const std::string name = builtIn ? BuiltInOpeningsName : openings.file;
        std::string text = builtIn ? BuiltInOpeningsText : "", reason;
        if (!builtIn && !readWholeFile(openings.file.c_str(), text, reason))
            return usageError("cannot read \"%s\": %s", openings.file.c_str(), reason.c_str());
        if (!readOpenings(text, name, starts.openings, reason)) return usageError("%s", reason.c_str());
        const auto count = static_cast<long long>(starts.openings.size());
        // Numbers count from 1, so with 4 openings 4 is accepted and 5 refused.
        if (starts.firstOpening > count)
            return arguments.fail("--opening-start " + std::to_string(starts.firstOpening) + " is past " + name +
                                  "'s last opening, number " + std::to_string(count));
    }
    // The stop comes after Black's move of the limit: a start that reaches it leaves no game.
    const int limit = moveLimit > 0 ? moveLimit : GameMoveLimit;
    // The limit counts moves a side, hence twice as many plies: at a limit of 20, a start of 39
    // plies passes and one of 40 is refused.
    if (const int plies = longestStart(starts); plies >= 2 * limit)
        return arguments.fail("starts of up to " + std::to_string(plies) + " plies leave no move before the limit of " +
                              std::to_string(limit) + " moves a side");
    return std::nullopt;
}

}  // namespace qev
