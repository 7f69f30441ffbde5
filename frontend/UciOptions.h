#pragma once
// The options of the UCI mode: announced in the handshake, set by "setoption".

#include <string>
#include <string_view>

namespace qev {

class Engine;

// Milliseconds kept back from every share of a clock for the delay between the GUI's clock
// and the engine: its reading of the command, its writing of the move and the pipes between.
inline constexpr int DefaultMoveOverhead = 30;

class UciOptions {
public:
    explicit UciOptions(Engine& engine) : engine(engine) {}
    virtual ~UciOptions() = default;
    UciOptions(const UciOptions&) = delete;
    UciOptions& operator=(const UciOptions&) = delete;

    // The "option name ..." lines of the handshake. Where program arguments set an option
    // (qev --search strong uci), its default is the value the engine has, so that a GUI that
    // sends every default keeps it.
    std::string announcement() const;
    // Carries out the rest of a "setoption" line ("name N [value V]"); what it cannot take is
    // answered in an info string and changes nothing, and a number out of range is clamped.
    void set(std::string_view rest);

    // The values the UCI mode reads; the table and the engine hold the rest.
    int multiPV = 1;
    bool ponder = false;
    int moveOverhead = DefaultMoveOverhead;

private:
    Engine& engine;
};

}  // namespace qev
