/*
 * Times an operation against its floor round by round and files the samples under the pair's name
 * in one map that lasts as long as the process. Both kinds of run feed that map, and the summary
 * and the median lookup read it, so they come after the runs. The map has no lock: use it from one
 * thread.
 */
#include "paired_timer.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tavrin::bench {

namespace {

// The three vectors grow together, one entry per round, so an index means the same round in each.
struct Pair {
    std::vector<double> floorSeconds;
    std::vector<double> opSeconds;
    std::vector<double> ratios;
    double goal = 0;
};

std::map<std::string, Pair>& pairs()
{
    static std::map<std::string, Pair> p;
    return p;
}

// Takes a copy, so sorting leaves the stored rounds in order. An even count averages the middle
// two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One timed round: both run, the order alternating with the round number.
std::pair<double, double> round(long long n, const std::function<void()>& floor, const std::function<void()>& op)
{
    double f, o;
    if (n % 2 == 0) {
        f = secondsOf(floor);
        o = secondsOf(op);
    } else {
        o = secondsOf(op);
        f = secondsOf(floor);
    }
    return {f, o};
}

void remember(const std::string& name, double goal, double f, double o)
{
    Pair& p = pairs()[name];
    p.goal = goal;
    p.floorSeconds.push_back(f);
    p.opSeconds.push_back(o);
    // A floor too short to measure gives 0 instead of a division by zero. Floor 0.20 s and
    // operation 0.25 s give 1.25.
    p.ratios.push_back(f > 0 ? o / f : 0);
}

} // namespace

double secondsOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pairedRun(benchmark::State& state, const std::string& name, double goal,
               const std::function<void()>& floor, const std::function<void()>& op)
{
    // Warm-up: caches and prepared statements ready for both.
    floor();
    op();
    long long n = 0;
    // Ratios of this call alone. The millisecond medians below use all rounds remembered under the
    // name, including those of earlier calls.
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto [f, o] = round(n++, floor, op);
        remember(name, goal, f, o);
        ratios.push_back(f > 0 ? o / f : 0);
        // Only the operation's time is reported, which takes effect when the benchmark is
        // registered with UseManualTime().
        state.SetIterationTime(o);
    }
    if (ratios.empty())
        return;
    const Pair& p = pairs()[name];
    state.counters["floor_ms"] = median(p.floorSeconds) * 1e3;
    state.counters["op_ms"] = median(p.opSeconds) * 1e3;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_med"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["goal"] = goal;
}

void pairedRounds(const std::string& name, double goal, int rounds, const std::function<void()>& floor,
                  const std::function<void()>& op)
{
    floor();
    op();
    for (int n = 0; n < rounds; ++n) {
        const auto [f, o] = round(n, floor, op);
        remember(name, goal, f, o);
    }
}

void pairedRounds(const std::string& name, double goal, int rounds, const std::function<void()>& setup,
                  const std::function<void()>& floor, const std::function<void()>& op)
{
    // The clock starts after setup returns, so its cost is in neither side.
    const auto timed = [&setup](const std::function<void()>& fn) {
        setup();
        return secondsOf(fn);
    };
    timed(floor);
    timed(op);
    for (int n = 0; n < rounds; ++n) {
        double f, o;
        if (n % 2 == 0) {
            f = timed(floor);
            o = timed(op);
        } else {
            o = timed(op);
            f = timed(floor);
        }
        remember(name, goal, f, o);
    }
}

double medianRatio(const std::string& name)
{
    // find() rather than [], which would add an empty pair whose missing ratios the summary would
    // then dereference.
    const auto it = pairs().find(name);
    return it == pairs().end() ? 0 : median(it->second.ratios);
}

bool printRatioSummary()
{
    bool allMet = true;
    std::printf("\n%-40s %6s %10s %10s %6s %6s %6s %6s\n", "ratio against floor (per round)", "rounds",
                "floor ms", "op ms", "min", "median", "max", "goal");
    for (const auto& [name, p] : pairs()) {
        // With a goal of 1.25, a median of 1.20 is met and 1.30 is missed.
        const double mid = median(p.ratios);
        // A pair without a goal (0) is shown for what it costs and judged by none.
        const bool met = p.goal <= 0 || mid <= p.goal;
        allMet = allMet && met;
        std::printf("%-40s %6zu %10.3f %10.3f %6.2f %6.2f %6.2f %6.2f %s\n", name.c_str(), p.ratios.size(),
                    median(p.floorSeconds) * 1e3, median(p.opSeconds) * 1e3,
                    *std::min_element(p.ratios.begin(), p.ratios.end()), mid,
                    *std::max_element(p.ratios.begin(), p.ratios.end()), p.goal,
                    p.goal <= 0 ? "(no goal)" : met ? "met" : "MISSED");
    }
    std::fflush(stdout);
    return allMet;
}

} // namespace tavrin::bench
