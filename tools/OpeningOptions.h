#pragma once
// The options of the tools that play test games from other starts than the initial position:
// [--openings PGN] [--opening-start N] [--random-plies R].

#include <optional>
#include <string>

#include "search/SearchProfile.h"
#include "tools/ToolArguments.h"
#include "tuning/Openings.h"

namespace qev {

struct OpeningArguments {
    std::string file;
    bool firstGiven = false;  // --opening-start itself
};

// Declares the three options; the plies and the first opening go to starts.
void addOpeningOptions(ToolArguments& arguments, OpeningArguments& openings, GameStarts& starts);
// After parse: reads the openings file into starts. Without --openings, games of the strong
// profile start from the repository's balanced openings (tuning/openings.pgn, compiled in), since
// that search has no random element to make its games differ; the designed profile's start from
// the initial position, as the console's test does; "--openings none" asks for it in either.
// ToolUsageError, with a message, for a file that cannot be read or holds an opening that cannot
// be played, for --opening-start past its openings or without them, and for starts that leave no
// move before the limit (0: the tools' 120).
std::optional<int> finishOpeningOptions(const ToolArguments& arguments, const OpeningArguments& openings, int moveLimit,
                                        SearchProfile profile, GameStarts& starts);

// The compiled-in openings' name in messages and their text.
inline constexpr const char* BuiltInOpeningsName = "tuning/openings.pgn";
extern const char* const BuiltInOpeningsText;

}  // namespace qev
