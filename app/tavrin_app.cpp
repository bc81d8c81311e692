#include "tavrin_app.h"

#include "core/theme/kervo_theme.h"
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
}

ScreenHost* TavrinApp::createFrame(QWidget* parent) const
{
    auto* shell = new AppShell(parent);
    shell->setWindowTitle(kTitle);
    shell->showSplash(new SplashScreen());
    return shell;
}

} // namespace tavrin
