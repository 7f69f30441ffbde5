#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "board/Random.h"
#include "frontend/Engine.h"
#include "tuning/Evolution.h"
#include "tuning/GameFile.h"
#include "tuning/GameOrder.h"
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

int drawOpponent(int a, int draw) {
    const int k = draw % (PopulationSize - a);
    return a + 1 + std::max(k - 1, 0);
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
    const int b = drawOpponent(a, nextRandom());

    {
        const MatchEngines engines(*this, members[a], members[b]);
        closeInterruptedGame(EvolutionFileName);
        std::FILE* gameFile = openChecked(EvolutionFileName, "a");
        for (int round = 1; round <= 2; ++round) {
            GameOrder game = evolutionGame(a, b, round);
            game.start = std::time(nullptr);
            ++totalGames;
            engine1->newGame(false);
            engine2->newGame(false);
            std::fputs(evolutionGameLine(game, totalGames).c_str(), stdout);
            std::fflush(stdout);
            beginGame(gameFile, round == 2, game.round, game.whiteName.c_str(), game.blackName.c_str(), game.start);
            playGame(game.engine1White, game.timeLimit, gameFile, game.engine1WinText.c_str(),
                     game.engine2WinText.c_str(), game.moveLimit);
            checkWrites(gameFile, EvolutionFileName);
        }
        endLastGame(gameFile);
        closeChecked(gameFile, EvolutionFileName);
    }
    replaceAfterMatch(members, a, b, engine1Wins - engine2Wins);
}

void endGeneration(Population& members) {
    // Reversed so that the members that only waited for challengers start next time.
    std::reverse(members.begin(), members.end());
    writeMembers(0, members);
    writeAverageAndDeviation(members);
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
        endGeneration(*members);
        a = 0;
    }
}

}  // namespace qev
