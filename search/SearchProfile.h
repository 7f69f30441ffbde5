#pragma once
// The two sets of search rules the one search reads. Designed is the search as it was built,
// node for node, the default everywhere; Strong is the strongest search this board and
// evaluation allow, chosen by a switch (UCI's Search option, --search strong).

#include <cstdint>
#include <optional>
#include <string_view>

namespace qev {

enum class SearchProfile : std::uint8_t { Designed, Strong };

// "designed" or "strong"; nothing for any other word.
std::optional<SearchProfile> parseSearchProfile(std::string_view word);
const char* searchProfileName(SearchProfile profile);

}  // namespace qev
