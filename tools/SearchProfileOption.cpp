/*
 * Adds --search to a command: an accepted word is stored in the caller's profile, while a refused
 * one leaves it as it was and returns the message.
 */
#include "tools/SearchProfileOption.h"

#include <string>

namespace qev {

// The handler keeps a reference, so profile must still exist when the arguments are parsed.
void addSearchProfileOption(ToolArguments& arguments, SearchProfile& profile) {
    arguments.option("search", "designed|strong",
                     "the search's rules: designed, as it was built (default), or strong, for full strength",
                     [&profile](std::string_view word) -> std::string {
                         const auto chosen = parseSearchProfile(word);
                         if (!chosen) return "must be designed or strong";
                         profile = *chosen;
                         return {};
                     });
}

}  // namespace qev
