#pragma once

#include "core/network_error.h"
#include "core/platform/async.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <limits>
#include <optional>

namespace tavrin {

// Why a download failed, for callers that word it their own way. what() is a plain English
// default.
class DownloadError : public NetworkError {
public:
    enum class Kind {
        ConnectTimeout, // no connection (or request sent) within the connect time-out
        HeadTimeout,    // the request was sent, no response head within the head time-out
        Stall,          // the body stood still for the stall time-out
        TooLarge,       // declared or received body over the cap
        Status,         // an answer other than 200 (status())
        Redirect,       // a redirect the request did not allow (redirectTarget())
        Transport,      // the connection failed or broke off
        Write,          // the file could not be written
        Cancelled,      // the cancel token was set
        Digest,         // the finished file could not be read back for its SHA-256
    };
    DownloadError(Kind kind, const QString& message, int status = 0, QUrl redirect = {})
        : NetworkError(message), m_kind(kind), m_status(status), m_redirect(std::move(redirect)) {}
    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    const QUrl& redirectTarget() const noexcept { return m_redirect; }

private:
    Kind m_kind;
    int m_status;
    QUrl m_redirect;
};

// One HTTP GET on the calling thread's event loop, through one network manager per thread:
// time-outs to connect, for the response head and while the body stands still, a size cap,
// the body in memory or straight to a file (created only once the answer is 200, owner-only,
// removed on any failure) and its SHA-256 computed on the files lane. Results arrive on the
// calling thread while `context` lives; destroying `context` aborts the call without a result
// (and removes a partial file).
class HttpDownload {
public:
    struct Request {
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        int connectTimeoutMs = 20000;
        int headTimeoutMs = 30000;
        int stallTimeoutMs = 60000; // 0: the body may stand still
        qint64 maxBytes = std::numeric_limits<qint64>::max();
        QString filePath; // empty: the body is kept in memory
        bool sha256 = false; // with filePath: hash the finished file
        std::function<void()> onHashing; // the body is in; hashing starts
        std::optional<CancelToken> cancel;
        // Followed when it answers true; null: every redirect fails (Kind::Redirect).
        std::function<bool(const QUrl& to)> allowRedirect;
    };
    struct Response {
        QByteArray body;    // empty when written to a file
        QString filePath;
        QString sha256;     // lower-case hex, when asked for
        qint64 bytes = 0;
    };
    using Progress = std::function<void(qint64 received, qint64 total)>; // total -1: unknown
    using Done = std::function<void(Response)>;
    using Failed = std::function<void(const DownloadError&)>;

    static void get(QObject* context, Request request, Progress progress, Done done, Failed failed);

    static QString statusText(int status);
};

} // namespace tavrin
