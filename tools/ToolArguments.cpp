/*
 * Turns declared operands and options into a getopt_long scan that fills the caller's variables.
 * The declaring calls pair a name with a store function, and add appends the pair to entries_.
 * parse builds the getopt tables from entries_, stores option values during the scan and hands out
 * operand words by position after it; synopsis and usage walk the same list for the help text.
 * Declarations therefore come before parse, and the bound variables must outlive it, since the
 * stores hold references. parse works through getopt's global state, so two parses must not run at
 * once.
 */
#include "tools/ToolArguments.h"

#include <getopt.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "tools/Tool.h"

namespace qev {

namespace {

// getopt_long's code for the long option at index i; above every character a short option can be.
constexpr int LongOptionCode = 256;
// One below the codes of the declared long options, so --help cannot collide with one of them.
// parse tests for it before looking a code up among the entries.
constexpr int HelpCode = LongOptionCode - 1;

}  // namespace

ToolArguments::ToolArguments(const char* command, const char* summary) : command_(command), summary_(summary) {}

void ToolArguments::operand(const char* name, const char* help, std::string& value) {
    add(name, nullptr, help, Kind::Required, [&value](std::string_view text) {
        value = text;
        return std::string();
    });
}

// An absent operand leaves value as it was, while an empty word ("") gives it an empty string, so
// a command can tell the two apart.
void ToolArguments::optionalOperand(const char* name, const char* help, std::optional<std::string>& value) {
    add(name, nullptr, help, Kind::Optional, [&value](std::string_view text) {
        value = std::string(text);
        return std::string();
    });
}

// Appends, so words already in values stay in front. The kind makes parse give this store each
// word left and insist on at least one.
void ToolArguments::operands(const char* name, const char* help, std::vector<std::string>& values) {
    add(name, nullptr, help, Kind::Repeated, [&values](std::string_view text) {
        values.emplace_back(text);
        return std::string();
    });
}

void ToolArguments::optionalOperands(const char* name, const char* help, std::vector<std::string>& values) {
    add(name, nullptr, help, Kind::OptionalRepeated, [&values](std::string_view text) {
        values.emplace_back(text);
        return std::string();
    });
}

void ToolArguments::option(const char* name, const char* valueName, const char* help, std::string& value) {
    add(name, valueName, help, Kind::Option, [&value](std::string_view text) {
        value = text;
        return std::string();
    });
}

void ToolArguments::option(const char* name, const char* valueName, const char* help, Reader read) {
    add(name, valueName, help, Kind::Option, std::move(read));
}

void ToolArguments::pairOption(const char* name, const char* valueNames, const char* help, PairReader read) {
    // A short option's value may be glued to it ("-xV"), which this reading does not follow.
    assert(std::strlen(name) > 1);
    // The store stays an empty std::function, which throws when called, so parse has to pick out
    // PairOption and use pairStore.
    add(name, valueNames, help, Kind::PairOption, nullptr, std::move(read));
}

void ToolArguments::flag(const char* name, const char* help, bool& value) {
    add(name, nullptr, help, Kind::Flag, [&value](std::string_view) {
        value = true;
        return std::string();
    });
}

// The order of the calls matters: operands take words in that order, and a long option's index
// becomes part of its getopt code.
void ToolArguments::add(const char* name, const char* valueName, const char* help, Kind kind, Store store,
                        PairReader pairStore) {
#ifndef NDEBUG
    // Operands are matched by position: nothing may follow an optional or repeated one but options.
    const bool operand =
        kind == Kind::Required || kind == Kind::Optional || kind == Kind::Repeated || kind == Kind::OptionalRepeated;
    // With "[A] B" a single word would go to A and leave B missing, so a required operand may not
    // follow an optional one. A repeated operand takes the words that are left, so no operand may
    // follow it.
    for (const Entry& entry : entries_) {
        if (!operand) break;
        assert(entry.kind != Kind::Repeated && entry.kind != Kind::OptionalRepeated);
        assert(kind != Kind::Required || entry.kind != Kind::Optional);
    }
    assert(std::strcmp(name, "help") != 0);
#endif
    entries_.push_back({name, valueName, help, kind, std::move(store), std::move(pairStore)});
}

// Both bounds are allowed values. Unreadable text and a number out of range give the same nullopt.
// integerStore casts the result to the variable's type unchecked, so low and high must fit that
// type.
std::optional<long long> ToolArguments::readInteger(std::string_view text, long long low, long long high) {
    const auto number = parseInteger(text);
    if (!number || *number < low || *number > high) return std::nullopt;
    return number;
}

std::string ToolArguments::rangeText(long long low, long long high) {
    return "must be an integer from " + std::to_string(low) + " to " + std::to_string(high);
}

std::string ToolArguments::shownName(const Entry& entry) {
    if (!takesValue(entry.kind) && entry.kind != Kind::Flag) return entry.name;
    return (std::strlen(entry.name) == 1 ? "-" : "--") + std::string(entry.name);
}

std::string ToolArguments::synopsis() const {
    std::string text = command_;
    for (const Entry& entry : entries_) {
        text += ' ';
        switch (entry.kind) {
        case Kind::Required: text += entry.name; break;
        case Kind::Optional: text += "[" + std::string(entry.name) + "]"; break;
        case Kind::Repeated: text += std::string(entry.name) + "..."; break;
        case Kind::OptionalRepeated: text += "[" + std::string(entry.name) + "...]"; break;
        case Kind::Option:
        case Kind::PairOption: text += "[" + shownName(entry) + " " + entry.valueName + "]"; break;
        case Kind::Flag: text += "[" + shownName(entry) + "]"; break;
        }
    }
    return text;
}

std::string ToolArguments::usage() const {
    std::vector<std::pair<std::string, const char*>> lines;
    for (const Entry& entry : entries_) {
        std::string label = shownName(entry);
        if (takesValue(entry.kind)) label += std::string(" ") + entry.valueName;
        lines.emplace_back(label, entry.help);
    }
    lines.emplace_back("--help", "prints this usage");
    // The help texts start two spaces after the longest label: if that is "--jobs N" (8), "--help"
    // (6) gets 8 - 6 + 2 = 4 spaces.
    std::size_t width = 0;
    for (const auto& line : lines) width = std::max(width, line.first.size());
    std::string text = "usage: qev-tool " + synopsis() + "\n" + summary_ + "\n";
    for (const auto& [label, help] : lines)
        text += "  " + label + std::string(width - label.size() + 2, ' ') + help + "\n";
    return text;
}

// The message is an argument and not the format, so a '%' in a word the user typed is printed as
// it stands.
int ToolArguments::fail(const std::string& message) const {
    std::fprintf(stderr, "qev-tool %s: %s (qev-tool %s --help shows the usage)\n", command_, message.c_str(), command_);
    return ToolUsageError;
}

// A bad argument does not end the scan: its message is kept and reading goes on, so a --help
// further on still wins. Variables may thus be partly filled when a status is returned.
std::optional<int> ToolArguments::parse(int argc, char** argv) {
    std::vector<struct option> longOptions;
    // '-': operands come back in order as code 1, wherever they stand and whatever POSIXLY_CORRECT
    // says; ':': a missing value is told apart from an unknown option.
    std::string shortOptions = "-:";
    // Indexed by what getopt_long returns: a short option by its character, a long one by 256 plus
    // its index in entries_. In tune, "positions" is entry 1 and gets 257, while "o" sits at its
    // character code.
    std::vector<const Entry*> byCode(static_cast<std::size_t>(LongOptionCode) + entries_.size(), nullptr);
    std::vector<const Entry*> positional;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (!takesValue(entry.kind) && entry.kind != Kind::Flag) {
            positional.push_back(&entry);
            continue;
        }
        const int argument = takesValue(entry.kind) ? required_argument : no_argument;
        if (std::strlen(entry.name) == 1) {
            shortOptions += entry.name;
            if (argument == required_argument) shortOptions += ':';
            // A plain char may be negative; the cast keeps the index within the first 256 slots.
            byCode[static_cast<unsigned char>(entry.name[0])] = &entry;
        } else {
            const int code = LongOptionCode + static_cast<int>(i);
            longOptions.push_back({entry.name, argument, nullptr, code});
            byCode[static_cast<std::size_t>(code)] = &entry;
        }
    }
    longOptions.push_back({"help", no_argument, nullptr, HelpCode});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reads from the second word on and may reorder the words: a copy keeps the caller's.
    std::vector<char*> words;
    // getopt takes word 0 for the program's name and skips it, so the command stands there. The
    // closing null is left out of count.
    words.push_back(const_cast<char*>(command_));
    words.insert(words.end(), argv, argv + argc);
    words.push_back(nullptr);
    const int count = static_cast<int>(words.size()) - 1;

    optind = 0;  // 0, not 1: the GNU getopt then forgets every earlier scan
    opterr = 0;  // the messages are ours
    bool help = false;
    std::vector<std::string_view> operandWords;
    std::string error;
    // Keeps the first message, since later ones may just follow from it.
    const auto noteError = [&error](const std::string& message) {
        if (error.empty()) error = message;
    };
    for (;;) {
        const int code = getopt_long(count, words.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        // optind already stands past a long option just scanned, so this is its word as typed, for
        // messages about options that have no entry.
        const std::string word = words[static_cast<std::size_t>(optind - 1)];
        const auto known = [&](int which) -> const Entry* {
            return which > 0 && which < static_cast<int>(byCode.size()) ? byCode[static_cast<std::size_t>(which)]
                                                                        : nullptr;
        };
        if (code == 1) {
            // The view points at the caller's argument text, not into the words vector, so it
            // stays valid after the scan.
            operandWords.emplace_back(optarg);
        } else if (code == HelpCode) {
            help = true;
        } else if (code == ':') {
            const Entry* entry = known(optopt);
            if (entry == nullptr) noteError(word + " needs a value");
            else if (entry->kind == Kind::PairOption)
                noteError(shownName(*entry) + " needs two values (" + entry->valueName + ")");
            else noteError(shownName(*entry) + " needs a value (" + entry->valueName + ")");
        } else if (code == '?') {
            // optopt tells the cases apart: the code of a known long option given a value it does
            // not take ("--help=x" too), the character of an unknown short option, or 0 for a long
            // name that matched nothing or too much.
            if (const Entry* entry = known(optopt)) {
                noteError(shownName(*entry) + " takes no value");
            } else if (optopt == HelpCode) {
                noteError("--help takes no value");
            } else if (optopt != 0) {
                noteError("unknown option -" + std::string(1, static_cast<char>(optopt)));
            } else {
                // getopt_long accepts a unique beginning of a long name, so a failed one is
                // counted again here: in tune-strong "--st" begins both "start" and "steps" and is
                // ambiguous, while "--jbos=4" matches none and is reported as unknown option
                // --jbos.
                const std::string name = word.substr(0, word.find('='));
                int matches = 0;
                const std::string_view typed = std::string_view(name).substr(2);
                for (const struct option& o : longOptions)
                    if (o.name != nullptr && std::string_view(o.name).starts_with(typed)) ++matches;
                noteError((matches > 1 ? "ambiguous option " : "unknown option ") + name);
            }
        } else if (const Entry* entry = known(code); entry != nullptr && entry->kind == Kind::PairOption) {
            const std::string first = optarg != nullptr ? optarg : "";
            // The second value is the next word; in-order scanning never moves the words, so
            // stepping over it is safe.
            if (optind >= count) {
                noteError(shownName(*entry) + " needs two values (" + entry->valueName + ")");
                continue;
            }
            // For "--sprt 0 10 x", optarg is "0" and optind points at "10"; the increment takes
            // that word, so the scan goes on at "x" and does not report "10" as an operand.
            const std::string second = words[static_cast<std::size_t>(optind++)];
            const std::string reason = entry->pairStore(first, second);
            if (!reason.empty())
                noteError(shownName(*entry) + " " + reason + ", not \"" + first + " " + second + "\"");
        } else if (entry != nullptr) {
            const std::string value = optarg != nullptr ? optarg : "";
            const std::string reason = entry->store(value);
            if (!reason.empty()) noteError(shownName(*entry) + " " + reason + ", not \"" + value + "\"");
        }
    }
    std::size_t next = 0;
    int taken = 0;  // words the operand at next has taken
    // After "--" every word is an operand.
    for (int i = optind; i < count; ++i) operandWords.emplace_back(words[static_cast<std::size_t>(i)]);
    // next moves on after a single operand but stays on a repeated one, which so takes the rest.
    // Reaching the end of positional means a word too many, and one message about it is enough.
    for (const std::string_view value : operandWords) {
        if (next == positional.size()) {
            noteError("unexpected argument \"" + std::string(value) + "\"");
            break;
        }
        const Entry& entry = *positional[next];
        const std::string reason = entry.store(value);
        if (!reason.empty()) noteError(std::string(entry.name) + " " + reason + ", not \"" + std::string(value) + "\"");
        if (entry.kind == Kind::Repeated || entry.kind == Kind::OptionalRepeated) {
            ++taken;
        } else {
            ++next;
        }
    }
    // Just the operand at next needs a look, as those before it have their words. For "A B" with
    // one word next is 1 and B is missing; a repeated operand is missing if taken is still 0.
    if (next < positional.size() && positional[next]->kind != Kind::Optional &&
        positional[next]->kind != Kind::OptionalRepeated && taken == 0)
        noteError(std::string(positional[next]->name) + " is missing");
    // Comes before the error test, so --help prints the usage and succeeds even beside bad
    // arguments.
    if (help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!error.empty()) return fail(error);
    return std::nullopt;
}

}  // namespace qev
