// The tavrin program: opens the main window, hosts the app and registers the platform plug-ins.
#include "host_window.h"
#include "plugins/qt_file_picker_plugin.h"
#include "plugins/qt_process_launcher_plugin.h"
#include "plugins/qt_url_launcher_plugin.h"
#include "tavrin_app.h"

#include "core/platform/plugins.h"

#include <QApplication>

// ---- Plug-ins written elsewhere: registered as soon as their header exists. ---------------
// Expected classes: QtCameraPlugin (plugins/qt_camera_plugin.h), QtPrintPlugin
// (plugins/qt_print_plugin.h), QtSharePlugin (plugins/qt_share_plugin.h), each default
// constructible.
#if __has_include("plugins/qt_camera_plugin.h")
#include "plugins/qt_camera_plugin.h"
#define TAVRIN_HAS_CAMERA_PLUGIN 1
#endif
#if __has_include("plugins/qt_print_plugin.h")
#include "plugins/qt_print_plugin.h"
#define TAVRIN_HAS_PRINT_PLUGIN 1
#endif
#if __has_include("plugins/qt_share_plugin.h")
#include "plugins/qt_share_plugin.h"
#define TAVRIN_HAS_SHARE_PLUGIN 1
#endif

#ifdef Q_OS_WIN
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <cstdio>
#include <iostream>
#include <io.h>
#endif

namespace {

// Order matters to the app's plug-in registry: camera, file selection, printing, share, URL
// launcher, then process launcher.
void registerPlugins()
{
    using namespace tavrin;
#ifdef TAVRIN_HAS_CAMERA_PLUGIN
    plugins().setCamera(std::make_shared<QtCameraPlugin>());
#endif
    plugins().setFilePicker(std::make_shared<QtFilePickerPlugin>());
#ifdef TAVRIN_HAS_PRINT_PLUGIN
    plugins().setPrinter(std::make_shared<QtPrintPlugin>());
#endif
#ifdef TAVRIN_HAS_SHARE_PLUGIN
    plugins().setShare(std::make_shared<QtSharePlugin>());
#endif
    plugins().setUrlLauncher(std::make_shared<QtUrlLauncherPlugin>());
    plugins().setProcessLauncher(std::make_shared<QtProcessLauncherPlugin>());
}

#ifdef Q_OS_WIN
// A GUI program has no console: use the parent's when started from one, or open one when a
// debugger is attached, so diagnostic output is visible.
void attachConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!IsDebuggerPresent() || !AllocConsole())
            return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) == 0) {
        if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
            _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    attachConsole();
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
