/*
 * Holds the single registry through which the app reaches its platform services. Each setter
 * stores a shared pointer and records a name; each accessor passes through require(), which turns
 * an empty slot into an AppError. Registration therefore has to come before first use.
 */
#include "plugins.h"

#include "core/errors.h"

namespace tavrin {

PluginRegistry& PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::noteRegistered(const QString& name)
{
    // Registering again moves the name to the end instead of listing it twice: camera, printing
    // becomes printing, camera after a second setCamera().
    m_order.removeAll(name);
    m_order.append(name);
}

void PluginRegistry::setCamera(std::shared_ptr<CameraPlugin> p) { m_camera = std::move(p); noteRegistered(QStringLiteral("camera")); }
void PluginRegistry::setFilePicker(std::shared_ptr<FilePickerPlugin> p) { m_filePicker = std::move(p); noteRegistered(QStringLiteral("file_selector")); }
void PluginRegistry::setPrinter(std::shared_ptr<PrintPlugin> p) { m_printer = std::move(p); noteRegistered(QStringLiteral("printing")); }
void PluginRegistry::setShare(std::shared_ptr<SharePlugin> p) { m_share = std::move(p); noteRegistered(QStringLiteral("share")); }
void PluginRegistry::setUrlLauncher(std::shared_ptr<UrlLauncherPlugin> p) { m_urlLauncher = std::move(p); noteRegistered(QStringLiteral("url_launcher")); }
void PluginRegistry::setProcessLauncher(std::shared_ptr<ProcessLauncherPlugin> p) { m_processLauncher = std::move(p); noteRegistered(QStringLiteral("process_launcher")); }

namespace {
// The reference returned does not share ownership; it is valid only while the plug-in stays
// registered or is held elsewhere.
template <class T>
T& require(const std::shared_ptr<T>& p, const char* what)
{
    if (!p)
        throw AppError(QStringLiteral("No %1 available on this device").arg(QLatin1String(what)));
    return *p;
}
} // namespace

CameraPlugin& PluginRegistry::camera() const { return require(m_camera, "camera"); }
FilePickerPlugin& PluginRegistry::filePicker() const { return require(m_filePicker, "file picker"); }
PrintPlugin& PluginRegistry::printer() const { return require(m_printer, "printer"); }
SharePlugin& PluginRegistry::share() const { return require(m_share, "share service"); }
UrlLauncherPlugin& PluginRegistry::urlLauncher() const { return require(m_urlLauncher, "URL launcher"); }
ProcessLauncherPlugin& PluginRegistry::processLauncher() const { return require(m_processLauncher, "process launcher"); }

// Assigning a fresh registry empties the plug-in slots and the order list together, so a member
// added later is reset too.
void PluginRegistry::clear()
{
    *this = PluginRegistry();
}

} // namespace tavrin
