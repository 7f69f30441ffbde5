#pragma once
// The evolution of the population by self-play: the draws, mutations and replacements
// that the evolution tool applies after each match.

#include "eval/EvaluationParameters.h"
#include "tuning/Population.h"

namespace qev {

// Games started by the current evolution run; the console line of each game numbers it.
extern int totalGames;

// Reads the members file and returns the member whose match comes next; without a complete
// file it makes a random population, saves it with its statistics and starts at member 0.
int resumePopulation(Population& members);

// Throws FileWriteError unless every file an evolution run writes can be written: checked
// before the first game, so that no game is played for results that cannot be kept.
void checkEvolutionFiles();

int randomInRange(int lo, int hi);
// Members 0..48 with random weights within their ranges, member 49 with the defaults.
void createRandomPopulation(Population& members);
// A child of parent whose steps scale with each weight's spread across the population.
EvaluationParameters mutate(const EvaluationParameters& parent, const Population& members,
                            double factor);
// Member a's opponent, from one draw of the generator (0..RandomMax): a member after a, the one
// right after it twice as likely as each other one. Each runner draws from its own stream.
int drawOpponent(int a, int draw);
// Replaces members a and b after their match, by its score from a's side (-2..2).
void replaceAfterMatch(Population& members, int a, int b, int score);
// Reverses the population and saves it, header 0, with its statistics block.
void endGeneration(Population& members);

}  // namespace qev
