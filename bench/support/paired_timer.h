#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::bench {

// Runs an operation and its floor in one loop, alternating which goes first in each round,
// after one untimed warm-up round of both, so both see the same machine load. The benchmark's
// time is the operation's; counters floor_ms, op_ms and the per-round ratio (op / floor) as
// min, median and max are added, and the rounds are remembered for printRatioSummary().
void pairedRun(benchmark::State& state, const std::string& name, double goal,
               const std::function<void()>& floor, const std::function<void()>& op);

// The same without Google Benchmark's state: `rounds` timed rounds after the warm-up.
void pairedRounds(const std::string& name, double goal, int rounds, const std::function<void()>& floor,
                  const std::function<void()>& op);

// The same with `setup` run untimed before each side of each round (to put back the state both
// start from, such as an empty table).
void pairedRounds(const std::string& name, double goal, int rounds, const std::function<void()>& setup,
                  const std::function<void()>& floor, const std::function<void()>& op);

// One line per pair: median floor and operation milliseconds, the per-round ratio as
// min / median / max, the goal, and the verdict, which is taken from the printed median (a
// goal of 0 means none: the pair is shown, not judged).
// Returns false when some median missed its goal.
bool printRatioSummary();

// The median per-round ratio of a pair already run (0 when unknown).
double medianRatio(const std::string& name);

// Wall time of fn in seconds.
double secondsOf(const std::function<void()>& fn);

} // namespace tavrin::bench
