/*
 * Turns stdio failures into FileWriteError, giving the file's name and the errno text as the
 * reason. A long-lived stream is opened with openChecked, probed with checkWrites between writes
 * and ended with closeChecked; the append and replace calls handle a whole text at once. errno is
 * cleared ahead of each open, so an older failure is not reported as the reason.
 */
#include "tuning/ToolFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qev {

namespace {

// The reason of the last failure; a stream error that set no errno still names one.
std::string lastReason() { return errno != 0 ? std::strerror(errno) : "write error"; }

}  // namespace

void checkWritable(const char* name) {
    struct stat status {};
    // Asked before the open, because append mode creates a missing file; existing contents are
    // left alone by it.
    const bool existed = ::stat(name, &status) == 0;
    errno = 0;
    std::FILE* file = std::fopen(name, "a");
    if (file == nullptr) throw FileWriteError(name, lastReason());
    std::fclose(file);
    if (!existed) std::remove(name);
}

std::FILE* openChecked(const char* name, const char* mode) {
    errno = 0;
    std::FILE* file = std::fopen(name, mode);
    if (file == nullptr) throw FileWriteError(name, lastReason());
    std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
    return file;
}

void checkWrites(std::FILE* file, const char* name) {
    if (std::ferror(file) != 0) throw FileWriteError(name, lastReason());
}

void closeChecked(std::FILE* file, const char* name) {
    errno = 0;
    // The error flag must be read before fclose ends the stream. All three steps run before the
    // throw, so the stream is closed on failure too.
    const bool failedBefore = std::ferror(file) != 0;
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (failedBefore || !flushed || !closed) throw FileWriteError(name, lastReason());
}

void appendChecked(const char* name, const std::string& text) {
    // Returning before the open means empty text creates no file.
    if (text.empty()) return;
    errno = 0;
    std::FILE* file = std::fopen(name, "a");
    if (file == nullptr) throw FileWriteError(name, lastReason());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (!written) {
        std::fclose(file);
        throw FileWriteError(name, lastReason());
    }
    closeChecked(file, name);
}

void replaceChecked(const std::string& name, const std::string& text) {
    const std::string temporary = name + ".new";
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) throw FileWriteError(name, lastReason());
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs even after a short write.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), name.c_str()) != 0) {
        // Kept before the remove, which can overwrite errno.
        const std::string reason = lastReason();
        std::remove(temporary.c_str());
        throw FileWriteError(name, reason);
    }
}

}  // namespace qev
