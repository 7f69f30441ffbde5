/*
 * Maps the two profile words to their values and back; matching is exact, so "Strong" with a
 * capital gives nothing.
 */
#include "search/SearchProfile.h"

namespace qev {

std::optional<SearchProfile> parseSearchProfile(std::string_view word) {
    if (word == "designed") return SearchProfile::Designed;
    if (word == "strong") return SearchProfile::Strong;
    return std::nullopt;
}

const char* searchProfileName(SearchProfile profile) {
    return profile == SearchProfile::Strong ? "strong" : "designed";
}

}  // namespace qev
