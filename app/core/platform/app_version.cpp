/*
 * Turns two compile-time macros into an AppVersion, an undefined one counting as empty text.
 */
#include "app_version.h"

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION ""
#endif
#ifndef TAVRIN_BUILD_NUMBER
#define TAVRIN_BUILD_NUMBER ""
#endif

namespace tavrin {

QString AppVersion::full() const
{
    return buildNumber.isEmpty() ? version : version + QLatin1Char('+') + buildNumber;
}

int AppVersion::buildAsInt() const
{
    bool ok = false;
    // Text such as "7b" or a number beyond int's range clears ok.
    const int n = buildNumber.trimmed().toInt(&ok);
    return ok ? n : 0;
}

AppVersion currentAppVersion()
{
    const QString version = QStringLiteral(TAVRIN_VERSION).trimmed();
    const QString build = QStringLiteral(TAVRIN_BUILD_NUMBER).trimmed();
    // Only the version decides: a build number given without one is discarded.
    if (version.isEmpty())
        return {QStringLiteral("1.0.0"), QStringLiteral("2")};
    return {version, build};
}

} // namespace tavrin
