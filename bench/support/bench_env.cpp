#include "bench_env.h"

#include <QDir>
#include <QTemporaryDir>

namespace tavrin::bench {

QString useTemporaryHome()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrin-bench-XXXXXX"));
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    return home.path();
}

} // namespace tavrin::bench
