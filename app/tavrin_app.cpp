/*
 * Sets the process-wide defaults, hooks the shutdown to Qt's quit signal and builds the shell
 * window with its splash. install() needs a constructed QApplication, and the sweep it starts runs
 * on a background lane, so start-up does not wait for it.
 */
#include "tavrin_app.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/splash/screens/splash_screen.h"
#include "shell/app_shell.h"

#include <QApplication>
#include <QLocale>

namespace tavrin {

TavrinApp::TavrinApp(QStringList arguments) : m_arguments(std::move(arguments)) {}

void TavrinApp::install(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    KervoTheme::install(app);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { shutdown(); });
    // A killed export, share or merge leaves copies of the shop behind; they go at start.
    async::run(Lane::Files, &app, [] { return DataBundleService::sweepLeftovers(); }, [](int) {},
               async::ignoreErrors(QStringLiteral("leftover temporary files stay until the next start")));
}

void TavrinApp::shutdown()
{
    // The lanes stop first, because a job still running may be using the database that closes
    // next.
    async::shutdown();
    DatabaseHelper::instance().close();
}

ScreenHost* TavrinApp::createFrame(QWidget* parent) const
{
    auto* shell = new AppShell(parent);
    shell->setWindowTitle(kTitle);
    shell->showSplash(new SplashScreen());
    return shell;
}

} // namespace tavrin
