#pragma once
// Standard input of the protocol modes, read with read(2) after poll(2), so that a search can
// look at what has come without waiting for more. A line ends at LF, CR LF or a lone CR;
// every other byte, NUL included, is part of its line.

#include <functional>
#include <string>
#include <string_view>

namespace qev {

class InputLines {
public:
    // Takes over what the console's stdio buffer already holds of the input.
    InputLines();

    // The next line to carry out, waiting for one; false once input has ended and every line is taken.
    bool next(std::string& line);

    // What a look does with one line that has come while a search runs.
    enum class Screened {
        Keep,         // left, in order, for after the search
        Take,         // done with: removed from the input
        KeepAndHalt,  // left, and the lines behind it are not looked at in this search
        TakeAndHalt,  // removed, and the lines behind it are not looked at in this search
    };
    // keptBefore: some line ahead of this one was kept, so it has not been carried out yet.
    using Screen = std::function<Screened(std::string_view line, bool keptBefore)>;

    // Before each search: nothing has been looked at for it.
    void startSearch();
    // During a search, without waiting: reads what has arrived and screens each complete line
    // not looked at yet, in order, until one halts the screening.
    void look(const Screen& screen);
    // Waits until more input arrives or it ends, then looks as above.
    void waitAndLook(const Screen& screen);

    bool ended() const { return endOfInput; }

private:
    // Reads what arrives within timeout milliseconds (-1 waits as long as it takes).
    void fill(int timeout);
    void append(const char* bytes, std::size_t count);
    void endInput();
    void screen(const Screen& screen);

    std::string pending;           // input not yet carried out, in the order it came, lines ended by LF
    std::size_t screenedUpTo = 0;  // the running search has looked at pending up to here
    bool halted = false;
    bool afterCarriageReturn = false;  // the last byte read was a CR, so an LF next ends no line
    bool endOfInput = false;
};

}  // namespace qev
