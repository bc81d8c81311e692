/*
 * Redirects the home, config and data paths of the process into one temporary folder, after
 * pinning the calling thread to its current CPU on Linux.
 */
#include "bench_env.h"

#include <QDir>
#include <QTemporaryDir>

#ifdef __linux__
#include <sched.h>
#endif

namespace tavrin::bench {

namespace {

void stayOnThisCpu()
{
#ifdef __linux__
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
#endif
}

} // namespace

QString useTemporaryHome()
{
    stayOnThisCpu();
    // Static, so the folder outlives this call and later calls reuse it.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrin-bench-XXXXXX"));
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    return home.path();
}

} // namespace tavrin::bench
