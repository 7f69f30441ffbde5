/*
 * Runs the training tool as a child process in a temporary directory and judges it by its exit
 * status, its messages and the files it leaves. The first test writes training data, trains a
 * network on three threads, repeats the run on one thread to compare the bytes, then resumes from
 * the first network, so the data and that network must exist before the later runs. The second
 * gives the tool unusable data or options while a file of plain text sits where the network would
 * go, and expects that text to survive each refusal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "eval/NetworkFile.h"
#include "support/Process.h"
#include "support/TrainingSets.h"

namespace qev {
namespace {

using testing::Labels;
using testing::randomGamePositions;
using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;
using testing::trainingBytes;
using testing::writeFile;

// Two files of training data, a network from them, and the same file from a run on one thread.
TEST(TrainTool, TrainsANetworkFileThatReadsBackTheSameOnAnyNumberOfThreads) {
    TempDirectory directory;
    // 12 games here and 8 in the next file make the 20 games of the first progress line; the
    // validation share of 0.2 then holds out 0.2 * 20 = 4 of them.
    writeFile(directory.file("a.bin"), trainingBytes(randomGamePositions(12, 60, 1, Labels::Material)));
    writeFile(directory.file("b.bin"), trainingBytes(randomGamePositions(8, 60, 2, Labels::Material)));
    const std::vector<std::string> arguments = {"train", "a.bin", "b.bin", "-o", "net.nnue", "--epochs", "2",
                                                "--hidden", "16", "--buckets", "2", "--batch", "64",
                                                "--validation-share", "0.2", "--seed", "5"};
    std::vector<std::string> threaded = arguments;
    threaded.insert(threaded.end(), {"--jobs", "3"});
    const auto trained = runProcess(QEV_TOOL_BINARY, threaded, "", directory.path());
    ASSERT_EQ(trained.exitStatus, 0) << trained.errors;
    EXPECT_EQ(trained.output, "");
    // Counts that follow from the arguments are spelled out, while speeds, times and losses are
    // only matched by shape. The pattern 0\.\d{6} still demands a loss below 1.
    const char* const lines[] = {
        R"(train: \d+ positions of 20 games in 2 files; \d+ to train on, \d+ of 4 games to validate)",
        R"(train: 16 neurons a side, 2 buckets, batch 64, rate 0.001 along a cosine to 1e-05, lambda 0.25, seed 5, 3 threads; validation loss at the start 0\.\d{6})",
        R"(train: epoch 1/2, training loss 0\.\d{6}, validation loss 0\.\d{6}, rate [0-9.e-]+, \d+ positions/s, \d+:\d\d elapsed, about \d+:\d\d left)",
        R"(train: epoch 2/2, .*, about 0:00 left)",
        R"(train: quantized: validation loss 0\.\d{6} \(float 0\.\d{6}\); score difference from the float network \d+\.\d\d centipawns on average, \d+\.\d\d at most, over \d+ positions)",
        R"(train: done in \d+:\d\d; network in net.nnue)",
    };
    // Each pattern is searched for on its own in the whole error text, so this checks that the
    // lines are there, not their order.
    for (const char* line : lines) EXPECT_TRUE(std::regex_search(trained.errors, std::regex(line))) << line << "\n" << trained.errors;
    NetworkWeights network;
    std::string error;
    ASSERT_TRUE(readNetworkFile(directory.file("net.nnue"), network, error)) << error;
    EXPECT_EQ(network.hidden, 16);
    EXPECT_EQ(network.buckets, 2);
    EXPECT_FALSE(std::filesystem::exists(directory.file("net.nnue.partial")));

    // Read before the next run, so the comparison still holds the first run's bytes whatever that
    // run writes.
    const std::string bytes = readFile(directory.file("net.nnue"));
    std::vector<std::string> alone = arguments;
    // The shared arguments already name net.nnue as output, so this relies on the later -o taking
    // over from the earlier one.
    alone.insert(alone.end(), {"--jobs", "1", "-o", "alone.nnue"});
    const auto single = runProcess(QEV_TOOL_BINARY, alone, "", directory.path());
    ASSERT_EQ(single.exitStatus, 0) << single.errors;
    EXPECT_EQ(readFile(directory.file("alone.nnue")), bytes);

    // A run resumed from the file starts at its loss and keeps its shape.
    const auto resumed = runProcess(QEV_TOOL_BINARY, {"train", "a.bin", "b.bin", "-o", "more.nnue", "--epochs", "1",
                                                      "--validation-share", "0.2", "--seed", "5", "--resume", "net.nnue"},
                                    "", directory.path());
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.errors;
    // The resumed run passes neither --hidden nor --buckets. Without --buckets a new network gets
    // 1 bucket, as the mismatch message in the next test shows, so the 2 buckets here must come
    // from net.nnue.
    EXPECT_NE(resumed.errors.find("train: 16 neurons a side, 2 buckets"), std::string::npos) << resumed.errors;
    ASSERT_TRUE(readNetworkFile(directory.file("more.nnue"), network, error)) << error;
}

// One run that must be refused. The arguments go between "train" and the options shared by the
// cases, and the message need only occur somewhere in the error text.
struct BadInput {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
    // 1 when a file or its data cannot be used, 2 when an option's value is wrong.
    int status;
};

// Data that cannot be trained on is named with what is wrong with it, and the network file
// already there stays as it was.
TEST(TrainTool, BadDataIsNamedAndLeavesTheNetworkFileUntouched) {
    TempDirectory directory;
    const std::string good = trainingBytes(randomGamePositions(2, 30, 3, Labels::Random));
    writeFile(directory.file("good.bin"), good);
    // Seven bytes are less than a record, so the number of whole records stays the same and the
    // torn one is the next after them.
    writeFile(directory.file("torn.bin"), good + std::string(7, '\0'));
    std::string badResult = good;
    // With records of 32 bytes, offset 58 is byte 26 of record 2, and 3 is one more than the
    // largest result accepted.
    badResult[32 + 26] = 3;  // the second record's result
    writeFile(directory.file("bad.bin"), badResult);
    writeFile(directory.file("empty.bin"), "");
    // These seven letters alone do not pass for a header: the message expected below still says
    // there is none.
    writeFile(directory.file("not.nnue"), "QEVNNUE");
    std::filesystem::create_directory(directory.file("folder"));
    const std::size_t records = good.size() / TrainingRecordBytes;
    const BadInput cases[] = {
        {"missing", {"good.bin", "missing.bin"}, "qev-tool: train: missing.bin: No such file or directory\n", 1},
        {"torn", {"torn.bin"},
         "qev-tool: train: torn.bin: 7 bytes past its last whole record (record " + std::to_string(records + 1) +
             " torn); truncate -s " + std::to_string(good.size()) + " torn.bin keeps the whole ones\n",
         1},
        {"bad record", {"bad.bin"},
         "qev-tool: train: bad.bin: record 2 is no position of this format: a result past 2\n", 1},
        {"empty", {"good.bin", "empty.bin"}, "qev-tool: train: empty.bin: no record to train on\n", 1},
        {"a directory", {"folder"}, "qev-tool: train: folder: a directory, not a training data file\n", 1},
        {"all held out", {"good.bin", "--validation-share", "1"},
         "qev-tool: train: no position left to train on: --validation-share 1 holds out all 2 games; give a smaller "
         "share or more games\n",
         1},
        {"not a network", {"good.bin", "--resume", "not.nnue"},
         "qev-tool: train: --resume not.nnue: not a network file (no QEVNNUE header)\n", 1},
        {"a bad rate", {"good.bin", "--rate", "0"}, "qev-tool train: --rate must be a rate above 0, at most 10, not \"0\"",
         2},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so one that damages the file cannot make the following ones
        // fail. The last copy also serves the mismatch check after the loop.
        writeFile(directory.file("net.nnue"), "the old network");
        std::vector<std::string> arguments = {"train"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"-o", "net.nnue", "--hidden", "8", "--epochs", "1"});
        const auto run = runProcess(QEV_TOOL_BINARY, arguments, "", directory.path());
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(readFile(directory.file("net.nnue")), "the old network");
        EXPECT_FALSE(std::filesystem::exists(directory.file("net.nnue.partial")));
    }
    // A resumed file of another shape than asked for.
    const auto shaped = runProcess(QEV_TOOL_BINARY, {"train", "good.bin", "-o", "first.nnue", "--hidden", "8", "--epochs", "1"},
                                   "", directory.path());
    ASSERT_EQ(shaped.exitStatus, 0) << shaped.errors;
    // first.nnue was made with 8 neurons, and 16 are asked for here. The clash counts as a wrong
    // option, hence status 2, and net.nnue must again keep its old text.
    const auto mismatched = runProcess(
        QEV_TOOL_BINARY, {"train", "good.bin", "-o", "net.nnue", "--hidden", "16", "--resume", "first.nnue"}, "",
        directory.path());
    EXPECT_EQ(mismatched.exitStatus, 2);
    EXPECT_NE(mismatched.errors.find("first.nnue has 8 neurons a side and 1 buckets; --hidden and --buckets must match"),
              std::string::npos)
        << mismatched.errors;
    EXPECT_EQ(readFile(directory.file("net.nnue")), "the old network");
}

}  // namespace
}  // namespace qev
