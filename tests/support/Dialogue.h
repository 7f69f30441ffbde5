#pragma once
// A program of this build in a live dialogue, as a GUI drives it: the test sees each
// answer before it sends its next line.

#include <sys/types.h>

#include <string>
#include <vector>

namespace qev::testing {

class Dialogue {
public:
    // Starts binary with these arguments in directory, with pipes on its standard input and output.
    Dialogue(const std::string& binary, const std::string& directory, const std::vector<std::string>& arguments = {});
    ~Dialogue();  // kills the program if it still runs
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    // Sends the line and its newline; a program that no longer reads fails the test.
    void send(const std::string& line);

    // Everything received until a line starting with prefix has arrived, that line included;
    // empty when no such line comes within the timeout. What follows stays for the next call.
    std::string awaitLine(const std::string& prefix, int timeoutMilliseconds = 10000);

    void interrupt();

    // The exit status once the program ends; -1 when it does not end normally within the timeout.
    int finish(int timeoutMilliseconds = 10000);

private:
    pid_t child = -1;
    int input = -1;
    int output = -1;
    std::string received;
};

}  // namespace qev::testing
