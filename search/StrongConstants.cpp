/*
 * Writes a set of search parameters as text and reads such text back. Both directions go through
 * TunableConstants, whose index is also the index into StrongParameters::values, so a name, its
 * range and its value are matched by position alone. Reading starts from the defaults, overwrites
 * only what the text names and stops at the first bad item; error is written only then.
 */
#include "search/StrongConstants.h"

#include <charconv>

namespace qev {

std::string strongParameterList(const StrongParameters& parameters) {
    std::string text;
    for (int i = 0; i < StrongParameterCount; ++i) {
        if (i > 0) text += ',';
        text += TunableConstants[i].name;
        text += '=';
        text += std::to_string(parameters.values[i]);
    }
    return text;
}

std::optional<StrongParameters> readStrongParameterList(std::string_view text, std::string& error) {
    StrongParameters parameters;
    bool seen[StrongParameterCount] = {};
    // Each comma is followed by an item, so "a=1," names an empty parameter.
    for (bool more = !text.empty(); more;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        more = comma != std::string_view::npos;
        text = more ? text.substr(comma + 1) : std::string_view();
        // Without an equals sign the name is the whole item, so a bare "DeltaMargin" is recognised
        // here and refused below for its missing number.
        const std::size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        int index = 0;
        while (index < StrongParameterCount && name != TunableConstants[index].name) ++index;
        if (index == StrongParameterCount) {
            error = "unknown search parameter \"" + std::string(name) + "\"";
            return std::nullopt;
        }
        const TunableConstant& constant = TunableConstants[index];
        if (seen[index]) {
            error = "search parameter " + std::string(constant.name) + " given twice";
            return std::nullopt;
        }
        seen[index] = true;
        const std::string_view digits = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        int value = 0;
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first character it cannot use, so "85x" gives 85 with end short
        // of the text's end. A number too large for an int comes back as a failure.
        if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() || value < constant.low ||
            value > constant.high) {
            error = "search parameter " + std::string(constant.name) + " needs a whole number from " +
                    std::to_string(constant.low) + " to " + std::to_string(constant.high);
            return std::nullopt;
        }
        parameters.values[index] = value;
    }
    return parameters;
}

}  // namespace qev
