#pragma once

#include <QString>

namespace tavrin {

// The running program's version and build number, as written into the executable at build
// time (CMake project version and TAVRIN_BUILD_NUMBER; on Windows also the version resource).
struct AppVersion {
    QString version;
    QString buildNumber;

    // "1.2.0+7", or the version alone when the build number is empty.
    QString full() const;
    // The build number as an integer; 0 when it is not one.
    int buildAsInt() const;
};

// Falls back to 1.0.0 build 2 when the built-in data is missing or empty.
AppVersion currentAppVersion();

} // namespace tavrin
