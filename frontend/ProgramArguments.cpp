#include "frontend/ProgramArguments.h"

#include <string_view>

#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "search/HashTable.h"
#include "search/Search.h"

namespace qev {

namespace {

// A plain count: digits only, within the range.
std::optional<long long> readCount(const char* text, long long low, long long high) {
    const std::string_view word(text);
    if (word.empty() || word[0] < '0' || word[0] > '9') return std::nullopt;
    const auto decimal = readDecimal(word);
    if (!decimal || decimal->tooLarge || decimal->value < low || decimal->value > high) return std::nullopt;
    return decimal->value;
}

}  // namespace

std::optional<ProgramArguments> parseProgramArguments(int count, const char* const* arguments, std::string& error) {
    ProgramArguments parsed;
    for (int i = 0; i < count; ++i) {
        const std::string_view name(arguments[i]);
        if (name != "--threads" && name != "--hash" && name != "--weights") {
            error = "unknown argument \"" + std::string(name) + "\"";
            return std::nullopt;
        }
        if (i + 1 >= count) {
            error = std::string(name) + (name == "--weights" ? " needs a file" : " needs a number");
            return std::nullopt;
        }
        const char* value = arguments[++i];
        if (name == "--weights") {
            parsed.weightsFile = value;
        } else if (name == "--threads") {
            const auto threads = readCount(value, 1, 1 << 20);
            if (!threads) {
                error = "--threads takes a count of 1 or more, not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.threads = static_cast<int>(*threads);
            if (parsed.threads > hardwareThreads()) {
                parsed.note = "--threads " + std::to_string(parsed.threads) + " is more than the " +
                              std::to_string(hardwareThreads()) + " hardware threads; using " +
                              std::to_string(hardwareThreads());
                parsed.threads = hardwareThreads();
            }
        } else {
            const auto mebibytes = readCount(value, HashTable::MinMegabytes, HashTable::MaxMegabytes);
            if (!mebibytes) {
                error = "--hash takes MiB from " + std::to_string(HashTable::MinMegabytes) + " to " +
                        std::to_string(HashTable::MaxMegabytes) + ", not \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            parsed.hashMebibytes = static_cast<int>(*mebibytes);
        }
    }
    return parsed;
}

bool applyProgramArguments(const ProgramArguments& arguments, Engine& engine, std::string& error, std::string& note) {
    if (!arguments.weightsFile.empty() && !engine.loadWeights(arguments.weightsFile, error)) return false;
    if (arguments.hashMebibytes != 0 && !engine.resizeHash(arguments.hashMebibytes)) {
        note = "no memory for a table of " + std::to_string(arguments.hashMebibytes) + " MiB; it keeps " +
               std::to_string(HashTable::DefaultMegabytes) + " MiB";
    }
    // After the table: the helpers search the one the engine keeps.
    engine.setThreads(arguments.threads);
    return true;
}

}  // namespace qev
