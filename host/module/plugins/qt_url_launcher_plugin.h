#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// Opens web, mail and phone links with the desktop's handler. Other schemes (files, custom
// protocols) are refused so that a link from outside data cannot start a program.
class QtUrlLauncherPlugin : public UrlLauncherPlugin {
public:
    static bool isAllowed(const QUrl& url);
    bool openUrl(const QUrl& url) override;
};

} // namespace tavrin
