#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

namespace tavrin::bench {

// Runs an operation and its floor one after the other in every iteration (alternating which
// goes first), so both see the same machine load. The benchmark's time is the operation's;
// counters floor_ms, op_ms and ratio (op / floor) are added, and the pair is remembered for
// the summary printed by printRatioSummary().
void pairedRun(benchmark::State& state, const std::string& name, double goal,
               const std::function<void()>& floor, const std::function<void()>& op);

// One line per pair: floor and operation milliseconds, ratio, goal and whether it was met.
// Returns false when some ratio missed its goal.
bool printRatioSummary();

// Wall time of fn in seconds.
double secondsOf(const std::function<void()>& fn);

} // namespace tavrin::bench
