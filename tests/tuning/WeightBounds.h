#pragma once

#include <cstdint>

#include "eval/EvaluationParameters.h"

namespace qev::testing {

// The clamp bounds of a tunable weight, read back through setTunableWeight.
inline int lowest(std::uint32_t t) {
    EvaluationParameters probe;
    probe.setTunableWeight(t, -1e6);
    return probe.tunableWeight(t);
}

inline int highest(std::uint32_t t) {
    EvaluationParameters probe;
    probe.setTunableWeight(t, 1e6);
    return probe.tunableWeight(t);
}

}  // namespace qev::testing
