#pragma once

#include <QString>

namespace tavrin::bench {

// Points HOME (and so Documents and the settings) at a fresh temporary folder so a benchmark
// never touches the user's data. Call before creating QCoreApplication. Also keeps the process
// (and every thread and program it starts) on the CPU it runs on: the virtual CPUs of a
// shared machine can differ by half in speed, and an operation whose work runs on a worker
// thread must not be timed on another CPU than its floor.
QString useTemporaryHome();

} // namespace tavrin::bench
