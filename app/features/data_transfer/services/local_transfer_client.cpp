/*
 * Fetches a transfer's manifest or bundle from a sender and turns failures into texts for the
 * user. All requests go through get(), which sends the PIN as a header, sets the time and size
 * limits and maps each DownloadError to one message. The manifest calls stack on top of it: bytes
 * are parsed to a JSON object, then to a TransferManifest, and a failure at any layer goes to the
 * same error callback.
 */
#include "local_transfer_client.h"

#include "core/platform/http_download.h"

#include <QCoreApplication>

namespace tavrin {

QString LocalTransferClient::httpStatusText(int status)
{
    return QStringLiteral("Sender returned HTTP %1.").arg(status);
}

// Dividing by 1000.0 keeps fractions and 'g' drops trailing zeros: 20000 ms reads "20" and 1500 ms
// reads "1.5".
QString LocalTransferClient::timeoutText(int ms)
{
    return QStringLiteral("The sender did not answer within %1 seconds.").arg(ms / 1000.0, 0, 'g', 3);
}

QString LocalTransferClient::stallText(int ms)
{
    return QStringLiteral("The sender stopped sending data for %1 seconds.").arg(ms / 1000.0, 0, 'g', 3);
}

// Whole megabytes of 1048576 bytes, rounded down by the integer division.
QString LocalTransferClient::tooLargeText(qint64 limitBytes)
{
    return QStringLiteral("The sender's data is larger than the %1 MB this device accepts.")
        .arg(limitBytes / (1024 * 1024));
}

QString LocalTransferClient::downloadingText(qint64 received, qint64 total)
{
    QString text = QStringLiteral("Downloading: ") + QString::number(received / 1024.0, 'f', 1) + QStringLiteral(" KB");
    // An unknown total arrives as -1 and is left out. With 1536 of 2048 bytes the text is
    // "Downloading: 1.5 KB / 2.0 KB".
    if (total >= 1)
        text += QStringLiteral(" / ") + QString::number(total / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return text;
}

LocalTransferClient::LocalTransferClient(QObject* parent) : QObject(parent) {}

// Affects only later requests, since get() copies both values when it starts.
void LocalTransferClient::setTimeouts(int headTimeoutMs, int stallMs)
{
    m_headTimeoutMs = headTimeoutMs;
    m_stallMs = stallMs;
}

LocalTransferClient& LocalTransferClient::shared()
{
    // The application object is the parent and deletes the client, so the first call must come
    // after that object is created; otherwise the client has no parent.
    static LocalTransferClient* client = new LocalTransferClient(QCoreApplication::instance());
    return *client;
}

void LocalTransferClient::get(const QUrl& url, const QString& pin, qint64 maxBytes, QObject* context,
                              ProgressFn progress, std::function<void(QByteArray)> done, ErrorFn onError,
                              const QString& path)
{
    HttpDownload::Request request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("x-transfer-pin"), pin.toUtf8()}};
    // Connecting and waiting for the response head share one limit, so timeoutText() can name the
    // same number for both.
    request.connectTimeoutMs = m_headTimeoutMs;
    request.headTimeoutMs = m_headTimeoutMs;
    request.stallTimeoutMs = m_stallMs;
    request.maxBytes = maxBytes;
    request.filePath = path;
    // The error callback runs later, so it takes copies: the message then names the limits this
    // request ran with, and the callback needs no pointer to the client.
    const int headMs = m_headTimeoutMs;
    const int stallMs = m_stallMs;
    HttpDownload::get(
        context ? context : this, std::move(request), std::move(progress),
        [done = std::move(done)](HttpDownload::Response response) {
            if (done)
                done(std::move(response.body));
        },
        [onError = std::move(onError), headMs, stallMs, maxBytes](const DownloadError& e) {
            if (!onError)
                return;
            using Kind = DownloadError::Kind;
            switch (e.kind()) {
            case Kind::Status:
                // A 403 is shown as a wrong PIN and a 429 as too many attempts; another status,
                // such as 404, is shown by its number.
                onError(e.status() == 403   ? kInvalidPin
                        : e.status() == 429 ? kTooManyWrongPins
                                            : httpStatusText(e.status()));
                return;
            case Kind::ConnectTimeout:
            case Kind::HeadTimeout: onError(timeoutText(headMs)); return;
            case Kind::Stall: onError(stallText(stallMs)); return;
            case Kind::TooLarge: onError(tooLargeText(maxBytes)); return;
            default: onError(e.message()); return;
            }
        });
}

// Passing a path to get() sends the body to disk, so the byte array handed to the inner callback
// is ignored and done() takes no argument.
void LocalTransferClient::downloadBundleToFile(const TransferConnectionInfo& info, const QString& path,
                                               QObject* context, ProgressFn progress, std::function<void()> done,
                                               ErrorFn onError)
{
    get(info.bundleUri(), info.pin, m_maxBundleBytes, context, std::move(progress),
        [done = std::move(done)](QByteArray) {
            if (done)
                done();
        },
        std::move(onError), path);
}

// The manifest has its own, much smaller size limit than a bundle. The error callback is copied
// into the inner callback rather than moved, because get() needs it too for transport failures.
void LocalTransferClient::fetchManifestJson(const TransferConnectionInfo& info, QObject* context,
                                            std::function<void(nlohmann::json)> done, ErrorFn onError)
{
    get(info.infoUri(), info.pin, kMaxManifestBytes, context, {},
        [done = std::move(done), onError](QByteArray bytes) {
            nlohmann::json json;
            try {
                // The parser rejects ill-formed UTF-8.
                json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
            } catch (const std::exception&) {
                if (onError)
                    onError(kUnreadableManifest);
                return;
            }
            // Valid JSON such as [] or 3 parses without an exception but is no manifest, so it is
            // refused here.
            if (!json.is_object()) {
                if (onError)
                    onError(kUnreadableManifest);
                return;
            }
            // Called outside the try block, so an exception thrown by the caller's own code is not
            // reported as an unreadable manifest.
            if (done)
                done(std::move(json));
        },
        onError);
}

void LocalTransferClient::fetchManifest(const TransferConnectionInfo& info, QObject* context,
                                        std::function<void(TransferManifest)> done, ErrorFn onError)
{
    fetchManifestJson(
        info, context,
        [done = std::move(done), onError](nlohmann::json json) {
            TransferManifest manifest;
            try {
                // Valid JSON can still fail here when its content does not convert; the user sees
                // the same text as for a parse failure.
                manifest = TransferManifest::fromJson(json);
            } catch (const std::exception&) {
                if (onError)
                    onError(kUnreadableManifest);
                return;
            }
            if (done)
                done(std::move(manifest));
        },
        onError);
}

// Holds the whole bundle in memory, up to m_maxBundleBytes; downloadBundleToFile() applies the
// same limit but writes to disk.
void LocalTransferClient::downloadBundle(const TransferConnectionInfo& info, QObject* context, ProgressFn progress,
                                         std::function<void(QByteArray)> done, ErrorFn onError)
{
    get(info.bundleUri(), info.pin, m_maxBundleBytes, context, std::move(progress), std::move(done),
        std::move(onError));
}

} // namespace tavrin
