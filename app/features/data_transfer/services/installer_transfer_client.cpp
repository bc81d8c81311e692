/*
 * Talks to a sending device over HTTP through HttpDownload: one call gets the installer's
 * manifest, the other saves the installer to a file and checks its SHA-256. Both build their
 * request with requestFor, which adds the PIN header and the timeouts, and translate failures with
 * errorOf. Results reach the caller through the done or failed callback. The client itself stores
 * just its timeouts, and the expected checksum is passed in by the caller.
 */
#include "installer_transfer_client.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/platform/http_download.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringDecoder>

namespace tavrin {

namespace {

const QString kUnreadableInfo = QStringLiteral("The sender's installer details are not readable.");
constexpr qint64 kMaxInfoBytes = qint64(1) << 20; // a manifest is a few hundred bytes

// The PIN travels as a header, not in the URL. Connecting and waiting for the response head each
// get the full headTimeoutMs.
HttpDownload::Request requestFor(const QUrl& url, const QString& pin, const InstallerTransferClient::Options& o)
{
    HttpDownload::Request r;
    r.url = url;
    r.headers = {{QByteArrayLiteral("x-transfer-pin"), pin.toUtf8()}};
    r.connectTimeoutMs = o.headTimeoutMs;
    r.headTimeoutMs = o.headTimeoutMs;
    r.stallTimeoutMs = o.stallTimeoutMs;
    return r;
}

// The sender's own words for what went wrong.
std::exception_ptr errorOf(const DownloadError& e)
{
    using Kind = DownloadError::Kind;
    // Maps transport failures to the application's error types. A 403 is reported as a wrong PIN,
    // other statuses by number, and the three timeouts share one text. Kinds not listed pass
    // through unchanged as DownloadError.
    switch (e.kind()) {
    case Kind::Status:
        if (e.status() == 403)
            return std::make_exception_ptr(HttpError(e.status(), InstallerTransferClient::kInvalidPinText));
        return std::make_exception_ptr(HttpError(e.status(), InstallerTransferClient::senderStatusText(e.status())));
    case Kind::ConnectTimeout:
    case Kind::HeadTimeout:
    case Kind::Stall:
        return std::make_exception_ptr(NetworkError(QStringLiteral("The sender did not answer in time.")));
    case Kind::Write:
        return std::make_exception_ptr(AppError(e.message()));
    case Kind::Digest:
        return std::make_exception_ptr(FormatError(InstallerTransferClient::kChecksumText));
    default:
        return std::make_exception_ptr(e);
    }
}

} // namespace

QString InstallerTransferClient::senderStatusText(int status)
{
    return QStringLiteral("Sender returned HTTP %1.").arg(status);
}

InstallerTransferClient::InstallerTransferClient(QObject* parent) : InstallerTransferClient(Options{}, parent) {}

InstallerTransferClient::InstallerTransferClient(Options options, QObject* parent)
    : QObject(parent), m_options(options)
{
}

void InstallerTransferClient::fetchInstallerInfo(const InstallerConnectionInfo& info,
                                                 std::function<void(InstallerManifest)> done, Failed failed)
{
    HttpDownload::Request request = requestFor(info.infoUri(), info.pin, m_options);
    request.maxBytes = kMaxInfoBytes;
    // The callbacks run after this function has returned, so the lambdas capture done and failed
    // by value.
    HttpDownload::get(
        this, std::move(request), {},
        [done, failed](HttpDownload::Response response) {
            // Decoding invalid UTF-8 yields replacement characters, which JSON would accept inside
            // a string, so the decoder's error flag is checked as well. Stateless makes a sequence
            // cut off at the end count as an error instead of being held for a next call.
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = strict(response.body);
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            // hasError() is meaningful only after the conversion to QString above. Text that fails
            // to parse gives a null document, which isObject() rejects too.
            if (strict.hasError() || !doc.isObject()) {
                failed(std::make_exception_ptr(FormatError(kUnreadableInfo)));
                return;
            }
            done(InstallerManifest::fromJson(doc.object()));
        },
        [failed](const DownloadError& e) {
            // A body over kMaxInfoBytes cannot be a sensible manifest, so it gets the same message
            // as unreadable JSON.
            failed(e.kind() == DownloadError::Kind::TooLarge ? std::make_exception_ptr(FormatError(kUnreadableInfo))
                                                             : errorOf(e));
        });
}

void InstallerTransferClient::downloadInstallerToFile(const InstallerConnectionInfo& info,
                                                      const QString& targetFile, const QString& expectedSha256,
                                                      std::function<void(qint64, qint64)> progress,
                                                      std::function<void(QString)> done, Failed failed)
{
    // The file is made only once the sender answers 200, and goes again on any failure: a
    // wrong PIN, a 404 or no connection leaves nothing in the updates folder. The sender never
    // redirects; one that does is answered as its status.
    HttpDownload::Request request = requestFor(info.downloadUri(), info.pin, m_options);
    request.filePath = targetFile;
    request.sha256 = true;
    HttpDownload::get(
        this, std::move(request), std::move(progress),
        [expectedSha256, done, failed](HttpDownload::Response response) {
            // The comparison is exact, so an expected value with upper-case letters or surrounding
            // spaces is normalised first.
            const QString expected = expectedSha256.trimmed().toLower();
            if (expected.isEmpty() || response.sha256 != expected) {
                // Deleted before failed runs, so a caller that starts again from the callback with
                // the same target does not lose its new file.
                QFile::remove(response.filePath);
                failed(std::make_exception_ptr(FormatError(kChecksumText)));
                return;
            }
            done(response.filePath);
        },
        [failed](const DownloadError& e) { failed(errorOf(e)); });
}

} // namespace tavrin
