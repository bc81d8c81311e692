/*
 * Checks a link's scheme against a short list before the desktop sees it; openUrl does this
 * itself.
 */
#include "qt_url_launcher_plugin.h"

#include <QDesktopServices>

namespace tavrin {

bool QtUrlLauncherPlugin::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bool QtUrlLauncherPlugin::openUrl(const QUrl& url)
{
    if (!isAllowed(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tavrin
