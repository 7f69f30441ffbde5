#pragma once
// The arguments of one qev-tool command. Its operands and options are declared once, each bound
// to the variable it fills; parse reads them with getopt_long ("--opt V" and "--opt=V", options
// anywhere among the operands, "--" ends the options), and --help prints the usage built from the
// same declarations, so the usage cannot leave an option out.
//
//     ToolArguments arguments("perft", "the number of leaf nodes DEPTH plies below the position");
//     arguments.operand("DEPTH", "plies, 0 to 12", depth, 0, 12);
//     arguments.optionalOperand("FEN", "the position (default: the initial one)", fen);
//     arguments.option("jobs", "N", "games at once", jobs, 1, 1024);
//     if (const auto status = arguments.parse(argc, argv)) return *status;

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

class ToolArguments {
public:
    ToolArguments(const char* command, const char* summary);
    virtual ~ToolArguments() = default;

    // Operands come in the order they are declared: required ones first, then optional ones,
    // or a last one that takes one or more words (or any number, optionalOperands). An optional
    // variable keeps its value when absent.
    void operand(const char* name, const char* help, std::string& value);
    void optionalOperand(const char* name, const char* help, std::optional<std::string>& value);
    void operands(const char* name, const char* help, std::vector<std::string>& values);
    void optionalOperands(const char* name, const char* help, std::vector<std::string>& values);
    template <std::integral T>
    void operand(const char* name, const char* help, T& value, long long low, long long high) {
        add(name, nullptr, help, Kind::Required, integerStore(value, low, high));
    }
    template <std::integral T>
    void optionalOperand(const char* name, const char* help, T& value, long long low, long long high) {
        add(name, nullptr, help, Kind::Optional, integerStore(value, low, high));
    }

    // A name of one letter is a short option ("-o SVG"), any other a long one ("--jobs N").
    void option(const char* name, const char* valueName, const char* help, std::string& value);
    template <std::integral T>
    void option(const char* name, const char* valueName, const char* help, T& value, long long low, long long high) {
        add(name, valueName, help, Kind::Option, integerStore(value, low, high));
    }
    void flag(const char* name, const char* help, bool& value);
    // An option whose value the command reads itself: read stores the text and returns what is
    // wrong with it, empty when nothing is.
    using Reader = std::function<std::string(std::string_view)>;
    void option(const char* name, const char* valueName, const char* help, Reader read);
    // An option of two values, "--sprt ELO0 ELO1": valueNames names both, and the word after the
    // option's value (attached or apart) is its second value, whatever it looks like.
    using PairReader = std::function<std::string(std::string_view, std::string_view)>;
    void pairOption(const char* name, const char* valueNames, const char* help, PairReader read);

    // Fills the bound variables from the words after the command's name. Returns the exit status
    // when the command must end at once: 0 after printing the usage for --help, ToolUsageError after
    // a message on standard error that names the bad argument and says what is wrong with it.
    std::optional<int> parse(int argc, char** argv);

    // Prints a message as parse does and returns ToolUsageError: for what only the command can
    // check once every argument is read.
    int fail(const std::string& message) const;

    // "COMMAND OPERANDS [OPTIONS]" on one line.
    std::string synopsis() const;
    // The synopsis, the summary and a line for each operand and option.
    std::string usage() const;

private:
    enum class Kind { Required, Optional, Repeated, OptionalRepeated, Option, PairOption, Flag };
    // Stores the text into the bound variable; returns what is wrong with it, empty when nothing is.
    using Store = std::function<std::string(std::string_view)>;
    struct Entry {
        const char* name;
        const char* valueName;
        const char* help;
        Kind kind;
        Store store;
        PairReader pairStore;  // a PairOption's, instead of store
    };

    template <std::integral T>
    static Store integerStore(T& value, long long low, long long high) {
        return [&value, low, high](std::string_view text) -> std::string {
            const auto number = readInteger(text, low, high);
            if (!number) return rangeText(low, high);
            value = static_cast<T>(*number);
            return {};
        };
    }
    static std::optional<long long> readInteger(std::string_view text, long long low, long long high);
    static std::string rangeText(long long low, long long high);

    void add(const char* name, const char* valueName, const char* help, Kind kind, Store store,
             PairReader pairStore = nullptr);
    static bool takesValue(Kind kind) { return kind == Kind::Option || kind == Kind::PairOption; }
    // "--jobs" or "-o"; an operand's own name.
    static std::string shownName(const Entry& entry);

    const char* command_;
    const char* summary_;
    std::vector<Entry> entries_;
};

}  // namespace qev
