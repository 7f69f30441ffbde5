#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "board/Random.h"
#include "frontend/Engine.h"
#include "tuning/Evolution.h"
#include "tuning/GameFile.h"
#include "tuning/TestAndTune.h"
#include "tuning/ToolFiles.h"

namespace qev {

int totalGames = 0;

// The last member keeps the defaults, so the hand-set weights stay in the race.
void createRandomPopulation(Population& members) {
    members[PopulationSize - 1] = EvaluationParameters();
    for (int m = 0; m < PopulationSize - 1; ++m) {
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            // Drawn within the clamps, so random weights are stored as drawn.
            const WeightRange range = EvaluationParameters::tunableRange(t);
            members[m].setTunableWeight(t, randomInRange(range.low, range.high));
        }
    }
}

void checkEvolutionFiles() {
    for (const char* name : {MembersFileName, MembersTemporaryFileName, AverageFileName, EvolutionFileName})
        checkWritable(name);
}

int randomInRange(int lo, int hi) { return lo + nextRandom() % (hi - lo + 1); }

EvaluationParameters mutate(const EvaluationParameters& parent, const Population& members,
                            double factor) {
    EvaluationParameters child;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const double deviation = populationDeviation(members, t);
        const double u = nextRandom() * (1.0 / RandomMax);
        const double value = (deviation * factor) * (u - 0.5) + parent.tunableWeight(t);
        child.setTunableWeight(t, value);
    }
    return child;
}

void replaceAfterMatch(Population& members, int a, int b, int score) {
    // Copies: a row may read a's old set after a's slot has been replaced.
    const EvaluationParameters setA = members[a];
    const EvaluationParameters setB = members[b];
    // Each mutate sees the population with the row's earlier replacement in place.
    switch (score) {
    case 2:
        members[b] = mutate(setA, members, 2.0);
        break;
    case 1:
        members[b] = mutate(setA, members, 1.0);
        members[a] = mutate(setA, members, 0.2);
        break;
    case 0:
        members[a] = mutate(setA, members, 0.5);
        members[b] = mutate(setB, members, 0.5);
        break;
    case -1:
        members[a] = mutate(setB, members, 1.0);
        members[b] = mutate(setA, members, 0.2);
        break;
    case -2:
        members[a] = mutate(setB, members, 2.0);
        break;
    default:
        break;
    }
}

void TestAndTune::playMatch(Population& members, int a) {
    // Saved first, so an interrupted run plays this match again from its start.
    writeMembers(a, members);
    const int k = nextRandom() % (PopulationSize - a);
    const int b = a + 1 + std::max(k - 1, 0);

    {
        const MatchEngines engines(*this, members[a], members[b]);
        closeInterruptedGame(EvolutionFileName);
        std::FILE* gameFile = openChecked(EvolutionFileName, "a");
        char engine1WinText[32];
        char engine2WinText[32];
        std::snprintf(engine1WinText, sizeof engine1WinText, "Member %d wins", a + 1);
        std::snprintf(engine2WinText, sizeof engine2WinText, "Member %d wins", b + 1);
        for (int round = 1; round <= 2; ++round) {
            const std::time_t start = std::time(nullptr);
            ++totalGames;
            engine1->newGame(false);
            engine2->newGame(false);
            const bool engine1White = round == 1;
            const int whiteMember = (engine1White ? a : b) + 1;
            const int blackMember = (engine1White ? b : a) + 1;

            const std::tm local = localTime(start);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &local);
            std::printf("\n%s game %d started: Member %d vs. Member %d\n", stamp, totalGames, whiteMember,
                        blackMember);
            std::fflush(stdout);

            char whiteName[32];
            char blackName[32];
            std::snprintf(whiteName, sizeof whiteName, "Member %d", whiteMember);
            std::snprintf(blackName, sizeof blackName, "Member %d", blackMember);
            beginGame(gameFile, round == 2, round, whiteName, blackName, start);
            playGame(engine1White, EvolutionTimeLimit, gameFile, engine1WinText, engine2WinText);
            checkWrites(gameFile, EvolutionFileName);
        }
        endLastGame(gameFile);
        closeChecked(gameFile, EvolutionFileName);
    }
    replaceAfterMatch(members, a, b, engine1Wins - engine2Wins);
}

int resumePopulation(Population& members) {
    const int header = readMembers(members);
    if (header == -1) {
        createRandomPopulation(members);
        writeMembers(0, members);
        writeAverageAndDeviation(members);
        return 0;
    }
    // A header no run writes: start the generation over rather than index below 0.
    return header < 0 ? 0 : header;
}

void TestAndTune::evolve(int generations) {
    totalGames = 0;
    checkEvolutionFiles();
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));

    auto members = std::make_unique<Population>();
    int a = resumePopulation(*members);

    for (int generation = 0; generation < generations; ++generation) {
        for (; a < PopulationSize - 1; ++a) playMatch(*members, a);
        // Reversed so that the members that only waited for challengers start next time.
        std::reverse(members->begin(), members->end());
        writeMembers(0, *members);
        writeAverageAndDeviation(*members);
        a = 0;
    }
}

}  // namespace qev
