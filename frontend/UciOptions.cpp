#include "frontend/UciOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>

#include "board/MoveList.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "search/HashTable.h"
#include "search/SearchProfile.h"
#include "search/Search.h"

namespace qev {

namespace {

enum class OptionType { Spin, Check, Button, String, Combo };

void infoString(const std::string& text);

// One option: spins take an integer within their bounds, checks 0 or 1 (false or true),
// combos the index of one of their choices (the default's is defaultValue), buttons nothing;
// apply carries out the value taken.
struct OptionRow {
    const char* name;
    OptionType type;
    int defaultValue;
    int min;
    int max;
    void (*apply)(UciOptions& options, Engine& engine, int value);
    // Strings only: carries out the text of the value.
    void (*applyText)(Engine& engine, std::string_view value) = nullptr;
    // Combos only: the words it offers.
    std::span<const char* const> choices = {};
    // For options that program arguments may set: the engine's value, announced as the default.
    int (*current)(const Engine& engine) = nullptr;
    // The same for strings.
    std::string (*currentText)(const Engine& engine) = nullptr;
};

// An empty string option, as GUIs write it.
constexpr std::string_view EmptyText = "<empty>";

// In the order of the profiles, so a choice's index is its profile.
const char* const SearchChoices[] = {searchProfileName(SearchProfile::Designed),
                                     searchProfileName(SearchProfile::Strong)};

const OptionRow Options[] = {
    {"Hash", OptionType::Spin, HashTable::DefaultMegabytes, HashTable::MinMegabytes, HashTable::MaxMegabytes,
     [](UciOptions&, Engine& engine, int megabytes) {
         if (!engine.resizeHash(megabytes)) {
             std::printf("info string no memory for a table of %d MiB; it keeps %d MiB\n", megabytes,
                         HashTable::DefaultMegabytes);
         }
     },
     nullptr, {}, [](const Engine& engine) { return engine.search->hashTable->megabytes(); }},
    {"Clear Hash", OptionType::Button, 0, 0, 0, [](UciOptions&, Engine& engine, int) {
         engine.search->hashTable->clear();
         engine.search->clearLearnt();
     }},
    // The search's threads share the table; more than the machine runs at once only slow it.
    {"Threads", OptionType::Spin, 1, 1, hardwareThreads(), [](UciOptions&, Engine& engine, int count) { engine.setThreads(count); },
     nullptr, {}, [](const Engine& engine) { return engine.search->threads(); }},
    // Up to as many lines as a move list holds; a position with fewer moves shows them all.
    {"MultiPV", OptionType::Spin, 1, 1, MoveListCapacity, [](UciOptions& options, Engine&, int lines) { options.multiPV = lines; }},
    // The GUI's pondering needs nothing of the engine but "go ponder".
    {"Ponder", OptionType::Check, 0, 0, 1, [](UciOptions& options, Engine&, int on) { options.ponder = on != 0; }},
    {"Move Overhead", OptionType::Spin, DefaultMoveOverhead, 0, 5000,
     [](UciOptions& options, Engine&, int milliseconds) { options.moveOverhead = milliseconds; }},
    // A weights file of the tuner; empty for the built-in weights.
    {"Weights", OptionType::String, 0, 0, 0, nullptr, [](Engine& engine, std::string_view path) {
         std::string error;
         if (!engine.loadWeights(path == EmptyText ? std::string() : std::string(path), error))
             infoString(error + "; the weights stay as they were");
     }},
    // The strong profile's network: a file, the built-in one (<built-in>, or empty) or none, the
    // hand-made evaluation.
    {"EvalFile", OptionType::String, 0, 0, 0, nullptr,
     [](Engine& engine, std::string_view choice) {
         std::string error;
         if (!engine.loadNetwork(choice == EmptyText ? std::string() : std::string(choice), error))
             infoString(error + "; the network stays " + engine.networkChoice);
     },
     {}, nullptr, [](const Engine& engine) { return engine.networkChoice; }},
    // The strong rules for full strength; the designed ones are the search as it was built.
    {"Search", OptionType::Combo, 0, 0, 0,
     [](UciOptions&, Engine& engine, int choice) { engine.setSearchProfile(*parseSearchProfile(SearchChoices[choice])); },
     nullptr, SearchChoices, [](const Engine& engine) { return static_cast<int>(engine.chosenProfile()); }},
    // Strength for people: the level of UCI_Elo while UCI_LimitStrength holds.
    {"UCI_LimitStrength", OptionType::Check, 0, 0, 1, [](UciOptions&, Engine& engine, int on) { engine.setLimitStrength(on != 0); },
     nullptr, {}, [](const Engine& engine) { return engine.limitsStrength() ? 1 : 0; }},
    {"UCI_Elo", OptionType::Spin, LowestElo, LowestElo, HighestElo, [](UciOptions&, Engine& engine, int elo) { engine.setElo(elo); },
     nullptr, {}, [](const Engine& engine) { return engine.elo(); }},
};

// Option names and check values are compared without regard to case.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

void infoString(const std::string& text) {
    // Written by its length: a word quoted from the input may hold a NUL.
    const std::string line = "info string " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

std::string UciOptions::announcement() const {
    std::string text;
    for (const OptionRow& row : Options) {
        const int defaultValue = row.current != nullptr ? row.current(engine) : row.defaultValue;
        text += "option name " + std::string(row.name);
        switch (row.type) {
            case OptionType::Spin:
                text += " type spin default " + std::to_string(defaultValue) + " min " + std::to_string(row.min) +
                        " max " + std::to_string(row.max);
                break;
            case OptionType::Check: text += defaultValue != 0 ? " type check default true" : " type check default false"; break;
            case OptionType::Button: text += " type button"; break;
            case OptionType::String:
                text += " type string default " + (row.currentText != nullptr ? row.currentText(engine) : std::string(EmptyText));
                break;
            case OptionType::Combo:
                text += " type combo default " + std::string(row.choices[static_cast<std::size_t>(defaultValue)]);
                for (const char* choice : row.choices) text += " var " + std::string(choice);
                break;
        }
        text += "\n";
    }
    return text;
}

void UciOptions::set(std::string_view rest) {
    // setoption name NAME [value VALUE]: a name may have several words, and so may a value.
    rest = trimmed(rest);
    if (wordAt(rest, 0) != "name") {
        infoString("setoption needs 'name', not '" + std::string(wordAt(rest, 0)) + "'; ignored");
        return;
    }
    rest = trimmed(rest.substr(4));
    std::string_view name = rest, value;
    bool hasValue = false;
    for (std::size_t at = 0; at < rest.size();) {
        const std::string_view word = wordAt(rest.substr(at), 0);
        if (word.empty()) break;
        const std::size_t wordStart = static_cast<std::size_t>(word.data() - rest.data());
        if (word == "value") {
            name = trimmed(rest.substr(0, wordStart));
            value = trimmed(rest.substr(wordStart + word.size()));
            hasValue = true;
            break;
        }
        at = wordStart + word.size();
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& candidate : Options) {
        if (sameText(candidate.name, name)) row = &candidate;
    }
    if (row == nullptr) {
        infoString("no option named '" + std::string(name) + "'; ignored");
        return;
    }
    if (row->type == OptionType::String) {
        row->applyText(engine, value);
        return;
    }
    int number = 0;
    if (row->type == OptionType::Spin) {
        const auto decimal = readDecimal(value);
        if (!hasValue || !decimal) {
            infoString("option " + std::string(row->name) + " needs a whole number from " + std::to_string(row->min) +
                       " to " + std::to_string(row->max) + ", not '" + std::string(value) + "'; unchanged");
            return;
        }
        number = static_cast<int>(std::clamp<long long>(decimal->value, row->min, row->max));
        if (number != decimal->value || decimal->tooLarge) {
            infoString("option " + std::string(row->name) + " " + std::string(value) + " is out of range " +
                       std::to_string(row->min) + " to " + std::to_string(row->max) + "; set to " + std::to_string(number));
        }
    } else if (row->type == OptionType::Check) {
        if (!hasValue || !(sameText(value, "true") || sameText(value, "false"))) {
            infoString("option " + std::string(row->name) + " needs true or false, not '" + std::string(value) +
                       "'; unchanged");
            return;
        }
        number = sameText(value, "true") ? 1 : 0;
    } else if (row->type == OptionType::Combo) {
        const auto chosen = std::find_if(row->choices.begin(), row->choices.end(),
                                         [value](const char* choice) { return sameText(value, choice); });
        if (!hasValue || chosen == row->choices.end()) {
            std::string choices;
            for (const char* choice : row->choices) choices += (choices.empty() ? "" : " or ") + std::string(choice);
            infoString("option " + std::string(row->name) + " needs " + choices + ", not '" + std::string(value) +
                       "'; unchanged");
            return;
        }
        number = static_cast<int>(chosen - row->choices.begin());
    }
    row->apply(*this, engine, number);
}

}  // namespace qev
