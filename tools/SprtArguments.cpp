#include "tools/SprtArguments.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/Tool.h"

namespace qev {

namespace {

// The word at argv[at], when there is one and it is a finite real number.
bool realAt(int argc, char** argv, int at, double& value) {
    if (at >= argc) return false;
    char* end = nullptr;
    value = std::strtod(argv[at], &end);
    return end != argv[at] && *end == '\0' && std::isfinite(value);
}

}  // namespace

SprtOption readSprtOption(int argc, char** argv, int& i, SprtArguments& arguments) {
    const std::string option = argv[i];
    if (option == "--sprt") {
        double elo0 = 0, elo1 = 0;
        if (!realAt(argc, argv, i + 1, elo0) || !realAt(argc, argv, i + 2, elo1) || elo0 >= elo1 ||
            std::abs(elo0) > 1000 || std::abs(elo1) > 1000) {
            usageError("--sprt needs two Elo differences ELO0 < ELO1 (within -1000 to 1000)");
            return SprtOption::Bad;
        }
        if (!arguments.test) arguments.test = SprtTest();
        arguments.test->elo0 = elo0;
        arguments.test->elo1 = elo1;
        arguments.hypothesesGiven = true;
        i += 2;
        return SprtOption::Read;
    }
    if (option == "--alpha" || option == "--beta") {
        double value = 0;
        if (!realAt(argc, argv, i + 1, value) || value <= 0 || value >= 0.5) {
            usageError("%s needs a probability between 0 and 0.5", option.c_str());
            return SprtOption::Bad;
        }
        if (!arguments.test) arguments.test = SprtTest();
        (option == "--alpha" ? arguments.test->alpha : arguments.test->beta) = value;
        ++i;
        return SprtOption::Read;
    }
    return SprtOption::NotOurs;
}

bool sprtArgumentsComplete(const SprtArguments& arguments) {
    if (!arguments.test || arguments.hypothesesGiven) return true;
    usageError("--alpha and --beta go with --sprt ELO0 ELO1");
    return false;
}

}  // namespace qev
