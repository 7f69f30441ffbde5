#include "frontend/InputLines.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qev {

InputLines::InputLines() {
    // The console reads through stdio, whose buffer may already hold the lines behind the
    // protocol's word. Take them, and whatever else has arrived, before the descriptor is read directly.
    const int flags = fcntl(0, F_GETFL);
    if (flags == -1) return;
    fcntl(0, F_SETFL, flags | O_NONBLOCK);
    for (int c; (c = std::getchar()) != EOF;) {
        const char byte = static_cast<char>(c);
        append(&byte, 1);
    }
    const bool ended = std::feof(stdin) != 0;
    std::clearerr(stdin);
    fcntl(0, F_SETFL, flags);
    if (ended) endInput();
}

void InputLines::append(const char* bytes, std::size_t count) {
    // Every line end becomes one LF, so the rest of the class looks for LF alone.
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\n' && afterCarriageReturn) {
            afterCarriageReturn = false;
            continue;
        }
        afterCarriageReturn = c == '\r';
        pending += afterCarriageReturn ? '\n' : c;
    }
}

void InputLines::endInput() {
    endOfInput = true;
    // The last line may lack its end.
    if (!pending.empty() && pending.back() != '\n') pending += '\n';
}

void InputLines::fill(int timeout) {
    if (endOfInput) return;
    pollfd ready{0, POLLIN, 0};
    const int events = poll(&ready, 1, timeout);
    if (events == 0) return;
    if (events < 0) {
        if (errno != EINTR) endInput();
        return;
    }
    char buffer[4096];
    const ssize_t count = read(0, buffer, sizeof buffer);
    if (count > 0) append(buffer, static_cast<std::size_t>(count));
    else if (count == 0 || (errno != EINTR && errno != EAGAIN)) endInput();
}

bool InputLines::next(std::string& line) {
    std::fflush(stdout);
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            // Lines carried out between searches were never looked at by the next one.
            screenedUpTo = 0;
            return true;
        }
        if (endOfInput) return false;
        fill(-1);
    }
}

void InputLines::startSearch() {
    screenedUpTo = 0;
    halted = false;
}

void InputLines::screen(const Screen& screen) {
    std::size_t end;
    while (!halted && (end = pending.find('\n', screenedUpTo)) != std::string::npos) {
        const std::string_view line(pending.data() + screenedUpTo, end - screenedUpTo);
        const Screened verdict = screen(line, screenedUpTo > 0);
        halted = verdict == Screened::KeepAndHalt || verdict == Screened::TakeAndHalt;
        if (verdict == Screened::Take || verdict == Screened::TakeAndHalt) pending.erase(screenedUpTo, end + 1 - screenedUpTo);
        else screenedUpTo = end + 1;
    }
}

void InputLines::look(const Screen& screen) {
    this->screen(screen);
    fill(0);
    this->screen(screen);
}

void InputLines::waitAndLook(const Screen& screen) {
    fill(-1);
    this->screen(screen);
}

}  // namespace qev
