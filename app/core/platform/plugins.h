#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tavrin {

// Page size in points (1/72 inch) with margins; roll formats grow with their content.
struct PageFormat {
    QString name;
    QSizeF sizePt;
    QMarginsF marginsPt;
    bool roll = false; // height follows the content
};

// --- Camera --------------------------------------------------------------------------------

struct CameraDescription {
    QString id;
    QString name;
    bool facesBack = false; // the lens looks away from the user (a phone's or tablet's main camera)
};

// One open camera. Live preview is optional (a fake has none); still pictures go to a file.
class CameraSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraSession() override = default;
    // A widget showing the live picture, owned by the caller once returned; null when none.
    virtual QWidget* createPreview(QWidget* parent) = 0;
    // Takes a still picture into a temporary file; the callback gets its path or an error text.
    virtual void takePicture(std::function<void(std::optional<QString> path, QString error)> done) = 0;
};

class CameraPlugin {
public:
    enum class Resolution { High, Medium };
    // Error texts that name the host's camera interface (or say "channel-error") mean the
    // native camera support is not linked into the host.
    static inline const QString kHostInterfaceName = QStringLiteral("QtMultimedia");
    static inline const QString kChannelError = QStringLiteral("channel-error");
    virtual ~CameraPlugin() = default;
    virtual QList<CameraDescription> availableCameras() = 0;
    // Opens the camera at the preset; the callback gets the session or an error text.
    virtual void open(const CameraDescription& camera, Resolution resolution,
                      std::function<void(std::unique_ptr<CameraSession>, QString error)> done) = 0;
};

// --- File selection --------------------------------------------------------------------------

class FilePickerPlugin {
public:
    virtual ~FilePickerPlugin() = default;
    // filters: Qt name filters, e.g. "Images (*.png *.jpg)". nullopt when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QString& filters) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                            const QString& suggestedName, const QString& filters) = 0;
};

// --- Printing --------------------------------------------------------------------------------

class PrintPlugin {
public:
    virtual ~PrintPlugin() = default;
    // Shows the system print dialog; asks `producer` for the PDF bytes only once a printer was
    // chosen, prints every page, and calls `done(printed)` also when cancelled. A producer error
    // reaches `done` as an exception text.
    virtual void printDocument(QWidget* parent, const PageFormat& format, const QString& jobName,
                               std::function<QByteArray()> producer,
                               std::function<void(bool printed, QString error)> done) = 0;
};

// --- Sharing ---------------------------------------------------------------------------------

class SharePlugin {
public:
    virtual ~SharePlugin() = default;
    // Offers the bytes to the desktop under `fileName` (on a desktop: a save-as dialog).
    // Returns the path written, or nullopt when cancelled.
    virtual std::optional<QString> shareFile(QWidget* parent, const QByteArray& bytes,
                                             const QString& fileName) = 0;
};

// --- URL launching and process starting ------------------------------------------------------

class UrlLauncherPlugin {
public:
    virtual ~UrlLauncherPlugin() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

class ProcessLauncherPlugin {
public:
    virtual ~ProcessLauncherPlugin() = default;
    // Starts without waiting; false when the program could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

// The app reaches the platform only through these. The host registers the real ones, tests
// register fakes. A missing plug-in is reported as an AppError by the accessors.
class PluginRegistry {
public:
    static PluginRegistry& instance();

    void setCamera(std::shared_ptr<CameraPlugin> p);
    void setFilePicker(std::shared_ptr<FilePickerPlugin> p);
    void setPrinter(std::shared_ptr<PrintPlugin> p);
    void setShare(std::shared_ptr<SharePlugin> p);
    void setUrlLauncher(std::shared_ptr<UrlLauncherPlugin> p);
    void setProcessLauncher(std::shared_ptr<ProcessLauncherPlugin> p);

    CameraPlugin& camera() const;
    FilePickerPlugin& filePicker() const;
    PrintPlugin& printer() const;
    SharePlugin& share() const;
    UrlLauncherPlugin& urlLauncher() const;
    ProcessLauncherPlugin& processLauncher() const;

    bool hasCamera() const { return bool(m_camera); }

    // Names in the order they were registered (the host registers in a fixed order).
    const QStringList& registrationOrder() const { return m_order; }
    void clear();

private:
    void noteRegistered(const QString& name);

    std::shared_ptr<CameraPlugin> m_camera;
    std::shared_ptr<FilePickerPlugin> m_filePicker;
    std::shared_ptr<PrintPlugin> m_printer;
    std::shared_ptr<SharePlugin> m_share;
    std::shared_ptr<UrlLauncherPlugin> m_urlLauncher;
    std::shared_ptr<ProcessLauncherPlugin> m_processLauncher;
    QStringList m_order;
};

inline PluginRegistry& plugins() { return PluginRegistry::instance(); }

} // namespace tavrin
