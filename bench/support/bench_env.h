#pragma once

#include <QString>

namespace tavrin::bench {

// Points HOME (and so Documents and the settings) at a fresh temporary folder so a benchmark
// never touches the user's data. Call before creating QCoreApplication.
QString useTemporaryHome();

} // namespace tavrin::bench
