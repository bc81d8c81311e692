// The tavrin program: opens the main window, hosts the app and registers the platform plug-ins.
#include "host_window.h"
#include "plugins/qt_camera_plugin.h"
#include "plugins/qt_file_picker_plugin.h"
#include "plugins/qt_print_plugin.h"
#include "plugins/qt_process_launcher_plugin.h"
#include "plugins/qt_share_plugin.h"
#include "plugins/qt_url_launcher_plugin.h"
#include "tavrin_app.h"

#include "core/platform/plugins.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "win32/win32_host.h"
#endif

namespace {

// Order matters to the app's plug-in registry: camera, file selection, printing, share, URL
// launcher, then process launcher.
void registerPlugins()
{
    using namespace tavrin;
    plugins().setCamera(std::make_shared<QtCameraPlugin>());
    plugins().setFilePicker(std::make_shared<QtFilePickerPlugin>());
    plugins().setPrinter(std::make_shared<QtPrintPlugin>());
    plugins().setShare(std::make_shared<QtSharePlugin>());
    plugins().setUrlLauncher(std::make_shared<QtUrlLauncherPlugin>());
    plugins().setProcessLauncher(std::make_shared<QtProcessLauncherPlugin>());
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    tavrin::win32::attachConsole();
#endif
    QApplication app(argc, argv);
    // Handed to the app, which reads none of them.
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    tavrin::TavrinApp tavrinApp(arguments);
    tavrin::TavrinApp::install(app);

    tavrin::HostWindow window(tavrinApp, registerPlugins);
    if (!window.create())
        return 1;
    window.show();
    return app.exec(); // 0 when the window closes
}
