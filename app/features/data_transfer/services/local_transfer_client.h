#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"
#include "features/data_transfer/models/transfer_manifest.h"
#include "features/data_transfer/services/bundle_limits.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

class QUrl;

#include <functional>

namespace tavrin {

// The receiving side of a transfer over the local network, through HttpDownload: each call's
// connection closes when it ends, and its result arrives on the calling thread while `context`
// lives; destroying `context` aborts the call without a result.
class LocalTransferClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20 * 1000;  // connecting and waiting for the response head
    static constexpr int kStallMs = 60 * 1000;    // a body that sends nothing this long has failed
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    // The largest bundle a receiver accepts: what a bundle file may unpack to at most, so a
    // bundle that restores from a file also arrives over Wi-Fi (downloads go to disk).
    static constexpr qint64 kDefaultMaxBundleBytes = BundleLimits::kMaxTotalBytes;

    static inline const QString kInvalidPin = QStringLiteral("Invalid PIN. Please check the 6-digit PIN.");
    static inline const QString kTooManyWrongPins =
        QStringLiteral("Too many wrong PINs. Wait a moment and try again.");
    static inline const QString kUnreadableManifest =
        QStringLiteral("The sender's data description could not be read.");
    static QString httpStatusText(int status);
    static QString timeoutText(int ms);
    static QString stallText(int ms);
    static QString tooLargeText(qint64 limitBytes);
    // "Downloading: x KB", plus " / y KB" when the total is known; one decimal.
    static QString downloadingText(qint64 received, qint64 total);

    using ErrorFn = std::function<void(const QString& message)>;
    using ProgressFn = std::function<void(qint64 received, qint64 total)>;

    explicit LocalTransferClient(QObject* parent = nullptr);
    // The one client screens share (owned by the application object).
    static LocalTransferClient& shared();

    // Tests shorten these; the screen keeps the defaults.
    void setTimeouts(int headTimeoutMs, int stallMs);
    void setMaxBundleBytes(qint64 bytes) { m_maxBundleBytes = bytes; }
    qint64 maxBundleBytes() const { return m_maxBundleBytes; }

    // GET infoUri: the manifest as a JSON object (strict UTF-8).
    void fetchManifestJson(const TransferConnectionInfo& info, QObject* context,
                           std::function<void(nlohmann::json manifest)> done, ErrorFn onError);
    // GET infoUri: the manifest, read with the bundle format's defaults.
    void fetchManifest(const TransferConnectionInfo& info, QObject* context,
                       std::function<void(TransferManifest manifest)> done, ErrorFn onError);
    // GET bundleUri: the bundle bytes. progress(received, total) after every chunk; total is the
    // Content-Length or -1 when the sender gave none.
    void downloadBundle(const TransferConnectionInfo& info, QObject* context, ProgressFn progress,
                        std::function<void(QByteArray bytes)> done, ErrorFn onError);

    // The same, written to `path` as it arrives instead of held in memory; the file is removed
    // when the download fails.
    void downloadBundleToFile(const TransferConnectionInfo& info, const QString& path, QObject* context,
                              ProgressFn progress, std::function<void()> done, ErrorFn onError);

    // The same exchange for any URL (the installer share uses other paths). With a non-empty
    // `path` the body goes to that file and `done` gets an empty array.
    void get(const QUrl& url, const QString& pin, qint64 maxBytes, QObject* context, ProgressFn progress,
             std::function<void(QByteArray bytes)> done, ErrorFn onError, const QString& path = {});

private:
    int m_headTimeoutMs = kTimeoutMs;
    int m_stallMs = kStallMs;
    qint64 m_maxBundleBytes = kDefaultMaxBundleBytes;
};

} // namespace tavrin
