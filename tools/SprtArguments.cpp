/*
 * Reads the sequential test's options in two stages. While parsing, callbacks check each value,
 * store it in the shared SprtArguments and note which kind was given; after parsing, a final step
 * uses those notes to refuse error rates without hypotheses or hand out the finished test.
 */
#include "tools/SprtArguments.h"

#include "tools/Tool.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qev {


// The callbacks keep references to sprt, so it must outlive the parse.
void addSprtOptions(ToolArguments& arguments, SprtArguments& sprt, const char* sprtHelp) {
    arguments.pairOption("sprt", "ELO0 ELO1", sprtHelp, [&sprt](std::string_view first, std::string_view second) {
        const auto elo0 = parseReal(first), elo1 = parseReal(second);
        // Equal values are refused too: 0 5 passes, 5 5 and 5 0 do not.
        if (!elo0 || !elo1 || *elo0 >= *elo1 || std::abs(*elo0) > 1000 || std::abs(*elo1) > 1000)
            return std::string("must be two Elo differences ELO0 < ELO1 from -1000 to 1000");
        sprt.test.elo0 = *elo0;
        sprt.test.elo1 = *elo1;
        sprt.hypothesesGiven = true;
        return std::string();
    });
    // Builds one checker per rate, so alpha and beta share the same open range: 0.05 passes, 0 and
    // 0.5 do not.
    const auto errorRate = [&sprt](double& rate) {
        return [&sprt, &rate](std::string_view text) -> std::string {
            const auto value = parseReal(text);
            if (!value || *value <= 0 || *value >= 0.5) return "must be a probability between 0 and 0.5";
            rate = *value;
            sprt.errorRateGiven = true;
            return {};
        };
    };
    arguments.option("alpha", "A", "the test's chance of accepting ELO1 when ELO0 holds (default 0.05)",
                     errorRate(sprt.test.alpha));
    arguments.option("beta", "B", "the test's chance of accepting ELO0 when ELO1 holds (default 0.05)",
                     errorRate(sprt.test.beta));
}

std::optional<int> finishSprtArguments(const ToolArguments& arguments, const SprtArguments& sprt,
                                       std::optional<SprtTest>& test) {
    if (sprt.errorRateGiven && !sprt.hypothesesGiven)
        return arguments.fail("--alpha and --beta go with --sprt ELO0 ELO1");
    // Otherwise test stays as the caller passed it.
    if (sprt.hypothesesGiven) test = sprt.test;
    return std::nullopt;
}

}  // namespace qev
