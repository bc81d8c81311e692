/*
 * Runs one HTTP GET as a small state machine on the caller's event loop. get() makes a Call as a
 * child of the context; reply signals then move it from connecting, through waiting for the head,
 * to receiving the body, while a single timer is restarted with the limit of the current phase. A
 * 200 body goes to a file or to memory; the body of another status is discarded and the call
 * reported as failed. A call ends through finish() or fail(), which set m_ended, schedule deletion
 * and run one callback, or silently when its context is destroyed.
 */
#include "http_download.h"

#include "core/platform/async.h"
#include "core/platform/file_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadStorage>
#include <QTimer>

#include <memory>

namespace tavrin {

namespace {

// A network manager must be used from the thread it belongs to, so each thread makes its own on
// first use and its later calls share it.
QNetworkAccessManager* managerOfThisThread()
{
    // Destroyed with the thread (the interface thread: at exit).
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager());
    return managers.localData();
}

using Kind = DownloadError::Kind;

// One GET in flight; a child of the caller's context, so it dies with it.
class Call : public QObject {
public:
    Call(QObject* context, HttpDownload::Request request, HttpDownload::Progress progress, HttpDownload::Done done,
         HttpDownload::Failed failed)
        : QObject(context), m_request(std::move(request)), m_progress(std::move(progress)), m_done(std::move(done)),
          m_failed(std::move(failed))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { onTimeout(); });
    }

    // Reached with m_ended still false when the context dies mid-call: no callback runs, and a
    // partial or not yet hashed file is removed. The reply is a child of the manager, not of this
    // object, so it has to be released here.
    ~Call() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
                m_reply->abort();
            m_reply->deleteLater();
        }
        if (!m_ended)
            dropFile();
    }

    void start()
    {
        QNetworkRequest request(m_request.url);
        for (const auto& [name, value] : m_request.headers)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             m_request.allowRedirect ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                     : QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // The Connection header set below has a meaning in HTTP/1 only. It is set after the
        // caller's headers and so replaces a Connection value among them.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // The connection goes with the call, as if each had its own client.
        request.setRawHeader("Connection", "close");
        request.setTransferTimeout(0); // the timer here decides
        m_reply = managerOfThisThread()->get(request);
        QObject::connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) { onRedirect(to); });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
        QObject::connect(m_reply, &QNetworkReply::readyRead, this, [this] { onData(); });
        QObject::connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        // This signal can come more than once for a call, for example after a followed redirect.
        // The phase check lets only the first one start the head limit, so later hops do not
        // extend it.
        QObject::connect(m_reply, &QNetworkReply::requestSent, this, [this] {
            if (m_phase == Phase::Connect) {
                m_phase = Phase::Head;
                m_timer.start(m_request.headTimeoutMs);
            }
        });
        m_timer.start(m_request.connectTimeoutMs);
    }

private:
    // Phases only move forward. Connect can go straight to Body when a head is seen before the
    // request was noted as sent.
    enum class Phase { Connect, Head, Body };

    void onTimeout()
    {
        switch (m_phase) {
        case Phase::Connect:
            return fail(Kind::ConnectTimeout, QStringLiteral("No connection to %1 within %2 seconds.")
                                                  .arg(where())
                                                  .arg(m_request.connectTimeoutMs / 1000.0, 0, 'g', 3));
        case Phase::Head:
            return fail(Kind::HeadTimeout, QStringLiteral("%1 did not answer within %2 seconds.")
                                               .arg(where())
                                               .arg(m_request.headTimeoutMs / 1000.0, 0, 'g', 3));
        case Phase::Body:
            // An error answer whose body stalls is still reported by its status, not as a stall.
            if (m_status != 200)
                return failStatus();
            return fail(Kind::Stall, QStringLiteral("%1 stopped sending data for %2 seconds.")
                                         .arg(where())
                                         .arg(m_request.stallTimeoutMs / 1000.0, 0, 'g', 3));
        }
    }

    void onRedirect(const QUrl& to)
    {
        if (m_ended)
            return;
        // The target may be relative: "/b" from a reply at "/a" becomes a full URL on the same
        // host, so the caller's check sees the real destination.
        const QUrl target = m_reply->url().resolved(to);
        if (m_request.allowRedirect && m_request.allowRedirect(target)) {
            // Under the user-verified policy the reply waits for this signal before it follows the
            // redirect.
            Q_EMIT m_reply->redirectAllowed();
            return;
        }
        fail(Kind::Redirect,
             QStringLiteral("Redirected to an address that is not allowed: %1").arg(target.toString(QUrl::RemoveUserInfo)),
             0, target);
    }

    void armStall()
    {
        // With a limit of 0 the timer has to be stopped explicitly, as it is still running with
        // the head limit.
        if (m_request.stallTimeoutMs > 0)
            m_timer.start(m_request.stallTimeoutMs);
        else
            m_timer.stop();
    }

    // Called from the head signal, onData() and onFinished(), whichever comes first; the phase
    // check lets the head take effect once. It may end the call, so callers test m_ended
    // afterwards.
    void onHead()
    {
        if (m_ended || m_phase == Phase::Body)
            return;
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status there is no HTTP head yet. The phase stays as it is, and onFinished()
        // reports a transport failure if none ever comes.
        if (!statusValue.isValid())
            return;
        const int status = statusValue.toInt();
        // A redirect being followed reports its own head first.
        if (status >= 300 && status < 400 && m_request.allowRedirect)
            return;
        m_phase = Phase::Body;
        m_status = status;
        if (m_status != 200) {
            // The call ends once the (small) body of an error has arrived: cutting the reply
            // short here upsets the network layer. A timer still bounds the wait.
            m_timer.start(m_request.stallTimeoutMs > 0 ? m_request.stallTimeoutMs : m_request.headTimeoutMs);
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        // A declared length over the cap fails before a file is created; a length equal to the cap
        // passes.
        if (m_total > m_request.maxBytes)
            return failTooLarge();
        if (!m_request.filePath.isEmpty()) {
            QDir().mkpath(QFileInfo(m_request.filePath).absolutePath());
            m_file = std::make_unique<QFile>(m_request.filePath);
            // Often a copy of a shop or a program: readable by this user alone.
            if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) {
                const QString why = m_file->errorString();
                // Reset before fail(), so that dropFile() does not delete a file at this path that
                // could not be opened.
                m_file.reset();
                return fail(Kind::Write, QStringLiteral("Cannot write %1: %2").arg(m_request.filePath, why));
            }
        } else if (m_total > 0) {
            // What the peer declares is not believed for memory: at most 64 MB ahead.
            m_body.reserve(std::min<qint64>(m_total, qint64(64) << 20));
        }
        armStall();
    }

    void onData()
    {
        if (m_ended)
            return;
        if (m_phase != Phase::Body) {
            onHead();
            if (m_ended || m_phase != Phase::Body)
                return;
        }
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_status != 200) {
            m_reply->skip(available);
            // A stall limit of 0 must not make this wait endless, so the head limit stands in:
            // 60000 ms with the defaults, 30000 ms when only the stall limit is set to 0.
            m_timer.start(m_request.stallTimeoutMs > 0 ? m_request.stallTimeoutMs : m_request.headTimeoutMs);
            return;
        }
        if (m_request.cancel && m_request.cancel->isCancelled())
            return fail(Kind::Cancelled, CancelledError::kMessage);
        // Checked before the block is stored, which also covers answers without a declared length.
        // With a cap of 100, 80 received and 30 waiting, 110 is over and none of the 30 is kept.
        if (m_received + available > m_request.maxBytes)
            return failTooLarge();
        if (m_file) {
            const QByteArray chunk = m_reply->read(available);
            if (m_file->write(chunk) != chunk.size())
                return fail(Kind::Write,
                            QStringLiteral("Cannot write %1: %2").arg(m_request.filePath, m_file->errorString()));
            m_received += chunk.size();
        } else {
            // The buffer grows by the whole block, is read into directly and is then cut to what
            // arrived. A read error gives -1, which counts as 0 and restores the old size.
            const qsizetype before = m_body.size();
            m_body.resize(before + available);
            const qint64 got = m_reply->read(m_body.data() + before, available);
            m_body.resize(before + std::max<qint64>(got, 0));
            m_received = m_body.size();
        }
        armStall();
        if (m_progress)
            m_progress(m_received, m_total);
    }

    void onFinished()
    {
        if (m_ended)
            return;
        if (m_phase != Phase::Body)
            onHead(); // an error status may come without a separate head signal
        if (m_ended)
            return;
        // Takes in bytes that arrived without a readyRead of their own; the length check below
        // would otherwise come up short. This can fail the call too.
        onData();
        if (m_ended)
            return;
        // Must come before the error check: Qt also sets a reply error for statuses such as 404,
        // which would then be reported as Transport instead of Status.
        if (m_phase == Phase::Body && m_status != 200)
            return failStatus();
        if (m_reply->error() != QNetworkReply::NoError || m_phase != Phase::Body)
            return fail(Kind::Transport, QStringLiteral("%1 (%2)").arg(m_reply->errorString(), where()));
        // Catches a body cut short without a reply error: 1000 bytes declared and 600 received
        // fails. An unknown length (-1) skips the check.
        if (m_total >= 0 && m_received != m_total)
            return fail(Kind::Transport, QStringLiteral("The answer of %1 broke off.").arg(where()));
        HttpDownload::Response response;
        response.bytes = m_received;
        if (m_file) {
            // Buffered bytes may fail to reach the disk only now, and close() ignores errors of
            // its own flush, so the result is taken first. m_file stays set after closing so that
            // a failed hash can still remove the file.
            const bool flushed = m_file->flush();
            m_file->close();
            if (!flushed || m_file->error() != QFileDevice::NoError)
                return fail(Kind::Write,
                            QStringLiteral("Cannot write %1: %2").arg(m_request.filePath, m_file->errorString()));
            response.filePath = m_request.filePath;
        } else {
            response.body = std::move(m_body);
        }
        m_timer.stop();
        // For a body in memory the sha256 request has no effect and the digest stays empty.
        if (m_request.sha256 && !response.filePath.isEmpty())
            return hashThenFinish(std::move(response));
        finish(std::move(response));
    }

    // The timer is already stopped, so a long hash cannot time out. The worker gets only a copy of
    // the path; the response waits in the continuation until the digest is filled in.
    void hashThenFinish(HttpDownload::Response response)
    {
        const QString path = response.filePath;
        if (m_request.onHashing)
            m_request.onHashing();
        async::run(
            Lane::Files, this, [path] { return sha256OfFile(path); },
            [this, response = std::move(response)](QString digest) mutable {
                response.sha256 = digest;
                finish(std::move(response));
            },
            [this](const QString& message) { fail(Kind::Digest, message); });
    }

    void finish(HttpDownload::Response response)
    {
        // Set before anything else, since the destructor would otherwise delete the finished file.
        m_ended = true;
        m_timer.stop();
        // Moved to a local because the callback may destroy the context and with it this object;
        // nothing may touch a member after the call.
        auto done = std::move(m_done);
        deleteLater();
        if (done)
            done(std::move(response));
    }

    void failStatus()
    {
        fail(Kind::Status, HttpDownload::statusText(m_status), m_status);
    }

    void failTooLarge()
    {
        fail(Kind::TooLarge, QStringLiteral("The answer of %1 is larger than the %2 bytes accepted.")
                                 .arg(where())
                                 .arg(m_request.maxBytes));
    }

    void fail(Kind kind, const QString& message, int status = 0, const QUrl& redirect = {})
    {
        if (m_ended)
            return;
        m_ended = true;
        m_timer.stop();
        if (m_reply) {
            // abort() emits finished at once; disconnecting first keeps onFinished() from being
            // entered from here.
            m_reply->disconnect(this);
            // A reply that already failed (an error status) ends by itself; aborting it again
            // only makes the network layer complain.
            if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
                m_reply->abort();
        }
        // The file is gone before the callback runs, so a caller may retry to the same path from
        // there.
        dropFile();
        auto failed = std::move(m_failed);
        deleteLater();
        if (failed)
            failed(DownloadError(kind, message, status, redirect));
    }

    // A partial or refused file never stays.
    void dropFile()
    {
        if (m_file) {
            m_file->close();
            m_file->remove();
            m_file.reset();
        }
    }

    // The address for messages, without user name, password and query, which can carry
    // credentials.
    QString where() const { return m_request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

    HttpDownload::Request m_request;
    HttpDownload::Progress m_progress;
    HttpDownload::Done m_done;
    HttpDownload::Failed m_failed;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    Phase m_phase = Phase::Connect;
    int m_status = 0;
    qint64 m_total = -1;
    qint64 m_received = 0;
    QByteArray m_body;
    // Set only once the file was opened; null means that the body is collected in m_body.
    std::unique_ptr<QFile> m_file;
    // Set once, by finish() or fail(). Signal handlers and fail() return early on it, so a second
    // outcome is not reported.
    bool m_ended = false;
};

} // namespace

QString HttpDownload::statusText(int status)
{
    return QStringLiteral("The server answered HTTP %1.").arg(status);
}

void HttpDownload::get(QObject* context, Request request, Progress progress, Done done, Failed failed)
{
    // The pointer is not kept: the call deletes itself after its result, or goes with the context.
    auto* call = new Call(context, std::move(request), std::move(progress), std::move(done), std::move(failed));
    call->start();
}

} // namespace tavrin
