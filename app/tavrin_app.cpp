#include "tavrin_app.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/screen_host.h"
#include "features/splash/screens/splash_screen.h"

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
    auto* host = new ScreenHost(parent);
    host->setWindowTitle(kTitle);
    host->replace(new SplashScreen());
    return host;
}

} // namespace tavrin
