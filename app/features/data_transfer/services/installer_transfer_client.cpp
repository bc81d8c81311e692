#include "installer_transfer_client.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/platform/file_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace tavrin {

namespace {

QByteArray pinHeader() { return QByteArrayLiteral("x-transfer-pin"); }

// Aborts the reply when no response head arrives in time, and later when the body stands
// still for too long; the property says which, for the error text.
void watchTimeouts(QNetworkReply* reply, int headMs, int stallMs)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("tavrinTimedOut", true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, [timer, stallMs] { timer->start(stallMs); });
    QObject::connect(reply, &QNetworkReply::readyRead, timer, [timer, stallMs] { timer->start(stallMs); });
    timer->start(headMs);
}

// The error of a finished reply, or nullptr when it answered 200.
std::exception_ptr replyError(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->property("tavrinTimedOut").toBool())
        return std::make_exception_ptr(NetworkError(QStringLiteral("The sender did not answer in time.")));
    if (status == 403)
        return std::make_exception_ptr(HttpError(status, InstallerTransferClient::kInvalidPinText));
    if (status != 0 && status != 200)
        return std::make_exception_ptr(HttpError(status, InstallerTransferClient::senderStatusText(status)));
    if (reply->error() != QNetworkReply::NoError || status == 0)
        return std::make_exception_ptr(NetworkError(reply->errorString()));
    return nullptr;
}

} // namespace

QString InstallerTransferClient::senderStatusText(int status)
{
    return QStringLiteral("Sender returned HTTP %1.").arg(status);
}

InstallerTransferClient::InstallerTransferClient(QObject* parent) : InstallerTransferClient(Options{}, parent) {}

InstallerTransferClient::InstallerTransferClient(Options options, QObject* parent)
    : QObject(parent), m_options(options), m_network(new QNetworkAccessManager(this))
{
}

void InstallerTransferClient::fetchInstallerInfo(const InstallerConnectionInfo& info,
                                                 std::function<void(InstallerManifest)> done, Failed failed)
{
    QNetworkRequest request(info.infoUri());
    request.setRawHeader(pinHeader(), info.pin.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    watchTimeouts(reply, m_options.headTimeoutMs, m_options.stallTimeoutMs);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > (1 << 20)) // a manifest is a few hundred bytes
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done, failed] {
        reply->deleteLater();
        std::exception_ptr error = replyError(reply);
        InstallerManifest manifest;
        if (!error) {
            const QByteArray body = reply->readAll();
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = strict(body);
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (strict.hasError() || !doc.isObject())
                error = std::make_exception_ptr(FormatError(QStringLiteral("The sender's installer details are not readable.")));
            else
                manifest = InstallerManifest::fromJson(doc.object());
        }
        if (error)
            failed(error);
        else
            done(manifest);
    });
}

void InstallerTransferClient::downloadInstallerToFile(const InstallerConnectionInfo& info,
                                                      const QString& targetFile, const QString& expectedSha256,
                                                      std::function<void(qint64, qint64)> progress,
                                                      std::function<void(QString)> done, Failed failed)
{
    // The file is made only once the sender answers 200, and goes again on any failure: a
    // wrong PIN, a 404 or no connection leaves nothing in the updates folder.
    auto file = std::make_shared<QFile>(targetFile);
    QNetworkRequest request(info.downloadUri());
    request.setRawHeader(pinHeader(), info.pin.toUtf8());
    // The sender never redirects; one that does is answered as its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    watchTimeouts(reply, m_options.headTimeoutMs, m_options.stallTimeoutMs);
    auto received = std::make_shared<qint64>(0);
    auto writeError = std::make_shared<QString>();
    const auto openFile = [file, writeError] {
        if (file->isOpen())
            return true;
        QDir().mkpath(QFileInfo(file->fileName()).absolutePath());
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        *writeError = file->errorString();
        return false;
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, received, writeError, openFile, progress] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 || !writeError->isEmpty())
            return;
        if (!openFile()) {
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (file->write(chunk) != chunk.size()) {
            *writeError = file->errorString();
            reply->abort();
            return;
        }
        *received += chunk.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        progress(*received, length.isValid() ? length.toLongLong() : -1);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, writeError, openFile, expectedSha256, done,
                                                    failed] {
        reply->deleteLater();
        std::exception_ptr error = replyError(reply);
        if (!error)
            openFile(); // an empty installer still gets its (empty) file; a failure sets writeError
        if (!writeError->isEmpty())
            error = std::make_exception_ptr(
                AppError(QStringLiteral("Cannot write %1: %2").arg(file->fileName(), *writeError)));
        const bool made = file->isOpen();
        const bool flushed = !made || file->flush();
        file->close();
        if (!error && !flushed)
            error = std::make_exception_ptr(
                AppError(QStringLiteral("Cannot write %1: %2").arg(file->fileName(), file->errorString())));
        if (error) {
            if (made)
                file->remove();
            failed(error);
            return;
        }
        const QString path = file->fileName();
        using Digest = std::pair<QString, QString>;
        auto* watcher = new QFutureWatcher<Digest>(this);
        connect(watcher, &QFutureWatcher<Digest>::finished, this, [watcher, path, expectedSha256, done, failed] {
            watcher->deleteLater();
            const auto [actual, readError] = watcher->result();
            const QString expected = expectedSha256.trimmed().toLower();
            if (!readError.isEmpty() || expected.isEmpty() || actual.toLower() != expected) {
                QFile::remove(path);
                failed(std::make_exception_ptr(FormatError(kChecksumText)));
                return;
            }
            done(path);
        });
        watcher->setFuture(QtConcurrent::run([path]() -> Digest {
            try {
                return {sha256OfFile(path), QString()};
            } catch (const std::exception& e) {
                return {QString(), errorText(e)};
            }
        }));
    });
}

} // namespace tavrin
