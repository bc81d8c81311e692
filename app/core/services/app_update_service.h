#pragma once

#include "core/platform/http_download.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>


namespace tavrin {

// The Windows installer a release manifest names.
struct UpdateAsset {
    QString url;
    QString fileName;
    qint64 sizeBytes = 0;
    QString sha256; // lower-case hex
};

struct UpdateCheckResult {
    bool updateAvailable = false;
    QString currentVersion;
    int currentBuild = 0;
    QString latestVersion;
    int latestBuild = 0;
    QString releaseNotes;
    std::optional<UpdateAsset> windows;
};

// Checks the maker's release manifest and downloads, verifies and starts a newer installer.
// Network work runs through HttpDownload on the calling thread's event loop (never blocking
// it); hashing runs on the files lane. Every callback arrives on the calling thread, and none after the service is deleted.
class AppUpdateService : public QObject {
    Q_OBJECT
public:
    static inline const QString kManifestPath = QStringLiteral("/downloads/tavrin/latest.json");

    static inline const QString kCancelledText = QStringLiteral("Update download cancelled.");
    static inline const QString kIntegrityText =
        QStringLiteral("Integrity check failed: downloaded file checksum does not match.");
    static inline const QString kInvalidManifestText = QStringLiteral("Invalid update manifest format.");
    static inline const QString kConnectingText = QStringLiteral("Connecting to update server...");
    static inline const QString kVerifyingText = QStringLiteral("Verifying package integrity (SHA-256)...");
    static inline const QString kLaunchingText = QStringLiteral("Launching installer...");
    static inline const QStringList kInstallerSwitches = {QStringLiteral("/CLOSEAPPLICATIONS"),
                                                          QStringLiteral("/RESTARTAPPLICATIONS")};

    struct Options {
        QUrl manifestUrl;
        bool allowLoopbackHttp = false;
        // Each request has two limits in turn: to connect (and send the request), then for the
        // response head; the body has none.
        int checkConnectTimeoutMs = 15000;    // the manifest
        int checkTimeoutMs = 15000;
        int downloadConnectTimeoutMs = 20000; // the installer
        int downloadHeadTimeoutMs = 30000;
        qint64 maxManifestBytes = 1 << 20;
        QString updatesDir; // empty: "updates" in the system's temporary folder
    };
    // The stored manifest address (or the build's default) and the developer switch.
    static Options defaultOptions();

    explicit AppUpdateService(Options options = defaultOptions(), QObject* parent = nullptr);
    ~AppUpdateService() override;

    using Failed = std::function<void(std::exception_ptr)>;

    void checkForUpdate(std::function<void(UpdateCheckResult)> done, Failed failed);

    // Downloads the asset into the updates folder, verifies it and starts it with the installer
    // switches. A cancellation (isCancelled answering true at a chunk) fails with StateError
    // kCancelledText. A failed or cancelled download leaves no file behind.
    void downloadAndInstallUpdate(const UpdateAsset& asset, std::function<bool()> isCancelled,
                                  std::function<void(double fraction, qint64 received, qint64 total)> onProgress,
                                  std::function<void(const QString&)> onStatus,
                                  std::function<void()> done, Failed failed);

    static UpdateCheckResult parseManifest(int currentBuild, const QString& currentVersion,
                                           const QJsonObject& manifest);
    static bool isNewerVersion(int currentBuild, const QString& currentVersion, int releaseBuild,
                               const QString& releaseVersion);
    static QString formatBytes(qint64 bytes);

    // https anywhere; plain http only to a loopback address and only when allowed.
    static bool isAcceptedUrl(const QUrl& url, bool allowLoopbackHttp);
    // The last segment of a name that may hold folders; throws FormatError for an unusable one.
    static QString plainFileName(const QString& name);

private:
    HttpDownload::Request request(const QUrl& url, int connectTimeoutMs, int headTimeoutMs) const;

    Options m_options;
};

} // namespace tavrin
