#pragma once
// The files the tuning tools write: checked before a run, and every write checked during it,
// so that a run never plays on while its results are lost.

#include <cstdio>
#include <stdexcept>
#include <string>

namespace qev {

// A file of the tools that cannot be written. The run stops; what was written before stays.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::string& file, const std::string& reason)
        : std::runtime_error("cannot write " + file + ": " + reason) {}
};

// The exit status of a run stopped by a file it could not write.
inline constexpr int FileWriteStatus = 2;

// Throws FileWriteError unless name can be opened for appending. A file the check had to
// create is removed again, so the check leaves the directory as it found it.
void checkWritable(const char* name);

// Opens a file of the tools so that every line reaches it as it is ended; throws
// FileWriteError when it cannot be opened.
std::FILE* openChecked(const char* name, const char* mode);
// Throws FileWriteError when a write to file has failed since it was opened.
void checkWrites(std::FILE* file, const char* name);
// Closes file, and throws FileWriteError when a write to it or the close itself failed.
void closeChecked(std::FILE* file, const char* name);
// Appends text in one write.
void appendChecked(const char* name, const std::string& text);
// Puts text in place of the file's contents: written beside it, then renamed, so that the file
// is always either the old one or the new one whole.
void replaceChecked(const std::string& name, const std::string& text);

}  // namespace qev
