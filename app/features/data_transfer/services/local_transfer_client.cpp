#include "local_transfer_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace tavrin {

namespace {

// One GET with its own network manager. Lives as a child of the caller's context object.
class TransferCall : public QObject {
public:
    TransferCall(QObject* parent, int headTimeoutMs, int stallMs, qint64 maxBytes)
        : QObject(parent), m_stallMs(stallMs), m_maxBytes(maxBytes)
    {
        m_head.setSingleShot(true);
        m_head.setInterval(headTimeoutMs);
        m_stall.setSingleShot(true);
        m_stall.setInterval(stallMs);
        QObject::connect(&m_head, &QTimer::timeout, this,
                         [this, headTimeoutMs] { fail(LocalTransferClient::timeoutText(headTimeoutMs)); });
        QObject::connect(&m_stall, &QTimer::timeout, this,
                         [this] { fail(m_statusError.isEmpty() ? LocalTransferClient::stallText(m_stallMs) : m_statusError); });
    }

    ~TransferCall() override
    {
        // Abandoned half way (the caller went away): leave no partial file behind.
        if (m_file && !m_ended) {
            m_file->close();
            m_file->remove();
        }
    }

    void run(const QUrl& url, const QString& pin, LocalTransferClient::ProgressFn progress,
             std::function<void(QByteArray)> done, LocalTransferClient::ErrorFn onError, const QString& path)
    {
        if (!path.isEmpty()) {
            m_file = std::make_unique<QFile>(path);
            // A copy of another shop: readable by this user alone.
            if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) {
                const QString error = m_file->errorString();
                m_file.reset();
                m_ended = true;
                deleteLater();
                if (onError)
                    onError(error);
                return;
            }
        }
        m_progress = std::move(progress);
        m_done = std::move(done);
        m_onError = std::move(onError);
        auto* manager = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setRawHeader("x-transfer-pin", pin.toUtf8());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setTransferTimeout(0); // the head and stall timers here decide
        m_reply = manager->get(request);
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
        QObject::connect(m_reply, &QNetworkReply::readyRead, this, [this] { onData(); });
        QObject::connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        // Connecting has its own time-out; once the request is out, waiting for the head has one.
        QObject::connect(m_reply, &QNetworkReply::requestSent, this, [this] {
            if (!m_headSeen && !m_ended)
                m_head.start();
        });
        m_head.start();
    }

private:
    void onHead()
    {
        if (m_ended || m_headSeen)
            return;
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;
        m_headSeen = true;
        m_head.stop();
        const int status = statusValue.toInt();
        // An error status ends the call once its (small) body has arrived: cutting the reply
        // short here upsets the network layer. The stall timer still bounds the wait.
        if (status == 403)
            m_statusError = LocalTransferClient::kInvalidPin;
        else if (status == 429)
            m_statusError = LocalTransferClient::kTooManyWrongPins;
        else if (status != 200)
            m_statusError = LocalTransferClient::httpStatusText(status);
        if (!m_statusError.isEmpty()) {
            m_stall.start();
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        if (m_total > m_maxBytes)
            return fail(LocalTransferClient::tooLargeText(m_maxBytes));
        // What the sender declares is not believed for memory: at most 64 MB ahead.
        if (m_total > 0 && !m_file)
            m_body.reserve(std::min<qint64>(m_total, qint64(64) << 20));
        m_stall.start();
    }

    void onData()
    {
        if (m_ended)
            return;
        if (!m_headSeen) {
            onHead();
            if (m_ended)
                return;
        }
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (!m_statusError.isEmpty()) {
            m_reply->skip(available);
            m_stall.start();
            return;
        }
        if (m_received + available > m_maxBytes)
            return fail(LocalTransferClient::tooLargeText(m_maxBytes));
        if (m_file) {
            const QByteArray chunk = m_reply->read(available);
            if (m_file->write(chunk) != chunk.size())
                return fail(m_file->errorString());
            m_received += chunk.size();
        } else {
            const qsizetype before = m_body.size();
            m_body.resize(before + available);
            const qint64 got = m_reply->read(m_body.data() + before, available);
            m_body.resize(before + std::max<qint64>(got, 0));
            m_received = m_body.size();
        }
        m_stall.start();
        if (m_progress)
            m_progress(m_received, m_total);
    }

    void onFinished()
    {
        if (m_ended)
            return;
        if (!m_headSeen)
            onHead(); // an error status may come without a separate head signal
        if (m_ended)
            return;
        onData();
        if (m_ended)
            return;
        if (!m_statusError.isEmpty())
            return fail(m_statusError);
        if (m_reply->error() != QNetworkReply::NoError) {
            // An HTTP error status was answered in onHead; what is left are transport failures.
            return fail(m_reply->errorString());
        }
        if (m_total >= 0 && m_received != m_total)
            return fail(m_reply->errorString());
        if (m_file) {
            const bool flushed = m_file->flush();
            m_file->close();
            if (!flushed || m_file->error() != QFileDevice::NoError)
                return fail(m_file->errorString());
        }
        finish();
    }

    void finish()
    {
        m_ended = true;
        stopTimers();
        auto done = std::move(m_done);
        QByteArray body = std::move(m_body);
        deleteLater();
        if (done)
            done(std::move(body));
    }

    void fail(const QString& message)
    {
        if (m_ended)
            return;
        m_ended = true;
        stopTimers();
        if (m_reply) {
            m_reply->disconnect(this);
            // A reply that already failed (an error status) ends by itself; aborting it again
            // only makes the network layer complain.
            if (m_reply->error() == QNetworkReply::NoError)
                m_reply->abort();
        }
        if (m_file) {
            m_file->close();
            m_file->remove();
        }
        auto onError = std::move(m_onError);
        deleteLater(); // closes the manager and with it every connection it opened
        if (onError)
            onError(message);
    }

    void stopTimers()
    {
        m_head.stop();
        m_stall.stop();
    }

    int m_stallMs;
    qint64 m_maxBytes;
    QTimer m_head;
    QTimer m_stall;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    std::unique_ptr<QFile> m_file;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_statusError;
    bool m_headSeen = false;
    bool m_ended = false;
    LocalTransferClient::ProgressFn m_progress;
    std::function<void(QByteArray)> m_done;
    LocalTransferClient::ErrorFn m_onError;
};

} // namespace

QString LocalTransferClient::httpStatusText(int status)
{
    return QStringLiteral("Sender returned HTTP %1.").arg(status);
}

QString LocalTransferClient::timeoutText(int ms)
{
    return QStringLiteral("The sender did not answer within %1 seconds.").arg(ms / 1000.0, 0, 'g', 3);
}

QString LocalTransferClient::stallText(int ms)
{
    return QStringLiteral("The sender stopped sending data for %1 seconds.").arg(ms / 1000.0, 0, 'g', 3);
}

QString LocalTransferClient::tooLargeText(qint64 limitBytes)
{
    return QStringLiteral("The sender's data is larger than the %1 MB this device accepts.")
        .arg(limitBytes / (1024 * 1024));
}

QString LocalTransferClient::downloadingText(qint64 received, qint64 total)
{
    QString text = QStringLiteral("Downloading: ") + QString::number(received / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (total >= 1)
        text += QStringLiteral(" / ") + QString::number(total / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return text;
}

LocalTransferClient::LocalTransferClient(QObject* parent) : QObject(parent) {}

void LocalTransferClient::setTimeouts(int headTimeoutMs, int stallMs)
{
    m_headTimeoutMs = headTimeoutMs;
    m_stallMs = stallMs;
}

LocalTransferClient& LocalTransferClient::shared()
{
    static LocalTransferClient* client = new LocalTransferClient(QCoreApplication::instance());
    return *client;
}

void LocalTransferClient::get(const QUrl& url, const QString& pin, qint64 maxBytes, QObject* context,
                              ProgressFn progress, std::function<void(QByteArray)> done, ErrorFn onError,
                              const QString& path)
{
    auto* call = new TransferCall(context ? context : this, m_headTimeoutMs, m_stallMs, maxBytes);
    call->run(url, pin, std::move(progress), std::move(done), std::move(onError), path);
}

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
            if (!json.is_object()) {
                if (onError)
                    onError(kUnreadableManifest);
                return;
            }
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

void LocalTransferClient::downloadBundle(const TransferConnectionInfo& info, QObject* context, ProgressFn progress,
                                         std::function<void(QByteArray)> done, ErrorFn onError)
{
    get(info.bundleUri(), info.pin, m_maxBundleBytes, context, std::move(progress), std::move(done),
        std::move(onError));
}

} // namespace tavrin
