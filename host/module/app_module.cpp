// The app module's entry point: everything the window shows after its first frame.
#include "app_module.h"
#include "plugins/qt_camera_plugin.h"
#include "plugins/qt_file_picker_plugin.h"
#include "plugins/qt_print_plugin.h"
#include "plugins/qt_process_launcher_plugin.h"
#include "plugins/qt_share_plugin.h"
#include "plugins/qt_url_launcher_plugin.h"
#include "tavrin_app.h"

#include "core/platform/plugins.h"
#include "core/widgets/screen_host.h"

#include <QApplication>
#include <QMainWindow>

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

extern "C" Q_DECL_EXPORT QWidget* tavrinStartApp(QMainWindow* window, const QStringList* arguments)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !window || !arguments)
        return nullptr;
    // Lives as long as the process: the frame keeps using it.
    static const tavrin::TavrinApp tavrinApp(*arguments);
    tavrin::TavrinApp::install(*app);
    QWidget* frame = tavrinApp.createFrame(window);
    if (frame) {
        registerPlugins();
        tavrin::TavrinApp::startAutomaticBackups();
    }
    return frame;
}
