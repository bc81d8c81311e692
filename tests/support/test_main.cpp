// Shared main of every test binary: a temporary HOME (so Documents, settings and caches are
// never the user's real ones), the offscreen platform, one QApplication and the features' hooks.
#include "shell/feature_hooks.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    // A test that starts this binary again as a child hands it its own HOME to share files.
    const QByteArray given = qgetenv("TAVRIN_TEST_HOME");
    const QByteArray h = given.isEmpty() ? home.path().toUtf8() : given;
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", h + "/Documents");
    qputenv("TMPDIR", h);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(QString::fromUtf8(h) + QStringLiteral("/Documents"));

    QApplication app(argc, argv);
    // Screens built alone reach other features as in the program.
    tavrin::FeatureHooks::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
