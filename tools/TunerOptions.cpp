/*
 * Parses the hold-out option shared by the tuners and turns a start time in milliseconds into
 * elapsed seconds.
 */
#include "tools/TunerOptions.h"

#include <string>
#include <string_view>

#include "search/Search.h"
#include "tools/Tool.h"

namespace qev {

void addHoldOutOption(ToolArguments& arguments, const char* help, int& holdOut) {
    arguments.option("hold-out", "H", help, [&holdOut](std::string_view text) -> std::string {
        const auto number = parseInteger(text);
        // 1 is refused though it lies inside the range, and a refused value leaves holdOut as it
        // was.
        if (!number || *number < 0 || *number == 1 || *number > 1000) return "must be 0 or an integer from 2 to 1000";
        holdOut = static_cast<int>(*number);
        return {};
    });
}

double secondsSince(std::int64_t since) { return static_cast<double>(nowMilliseconds() - since) / 1000.0; }

}  // namespace qev
