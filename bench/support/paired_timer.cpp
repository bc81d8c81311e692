#include "paired_timer.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace tavrin::bench {

namespace {

struct Pair {
    double floorSeconds = 0;
    double opSeconds = 0;
    long long runs = 0;
    double goal = 0;
};

std::map<std::string, Pair>& pairs()
{
    static std::map<std::string, Pair> p;
    return p;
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
    // One untimed round so caches and statement caches are warm for both.
    floor();
    op();
    double floorTotal = 0, opTotal = 0;
    long long n = 0;
    for (auto _ : state) {
        double f, o;
        if (n % 2 == 0) {
            f = secondsOf(floor);
            o = secondsOf(op);
        } else {
            o = secondsOf(op);
            f = secondsOf(floor);
        }
        floorTotal += f;
        opTotal += o;
        ++n;
        state.SetIterationTime(o);
    }
    if (n == 0)
        return;
    state.counters["floor_ms"] = floorTotal / double(n) * 1e3;
    state.counters["op_ms"] = opTotal / double(n) * 1e3;
    state.counters["ratio"] = opTotal / floorTotal;
    state.counters["goal"] = goal;
    Pair& p = pairs()[name];
    p.floorSeconds += floorTotal;
    p.opSeconds += opTotal;
    p.runs += n;
    p.goal = goal;
}

bool printRatioSummary()
{
    bool allMet = true;
    std::printf("\n%-34s %10s %10s %7s %6s\n", "ratio against floor", "floor ms", "op ms", "ratio", "goal");
    for (const auto& [name, p] : pairs()) {
        const double ratio = p.opSeconds / p.floorSeconds;
        const bool met = ratio <= p.goal;
        allMet = allMet && met;
        std::printf("%-34s %10.3f %10.3f %7.2f %6.2f %s\n", name.c_str(), p.floorSeconds / double(p.runs) * 1e3,
                    p.opSeconds / double(p.runs) * 1e3, ratio, p.goal, met ? "met" : "MISSED");
    }
    std::fflush(stdout);
    return allMet;
}

} // namespace tavrin::bench
