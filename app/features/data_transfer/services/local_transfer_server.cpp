/*
 * Shares one bundle file over HTTP and turns server events into status texts. Bytes given to
 * start() are first written to a temporary file, and from there both entry points run through
 * startFile(), which picks PIN and host, registers the manifest and bundle routes and begins
 * listening. Route handlers read the manifest and path from members while requests arrive, so
 * these stay set until stop() has shut the server down. stop() is also the cleanup for a restart,
 * a failed start and destruction.
 */
#include "local_transfer_server.h"

#include "core/errors.h"
#include "core/platform/private_files.h"
#include "pin_http_server.h"
#include "transfer_pin.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryFile>

namespace tavrin {

QString LocalTransferServer::transferCompleteText(int count)
{
    return QStringLiteral("Transfer complete (%1 downloaded)").arg(count);
}

LocalTransferServer::LocalTransferServer(QObject* parent) : QObject(parent) {}

LocalTransferServer::~LocalTransferServer()
{
    // Silences post() first, so nothing that happens during the teardown emits a status from a
    // half-destroyed object.
    m_statusOpen = false;
    stop();
}

void LocalTransferServer::setTimeouts(int requestDeadlineMs, int sendStallMs)
{
    // Only stored here: a running server keeps its deadlines, and the next startFile() applies
    // these.
    m_requestDeadlineMs = requestDeadlineMs;
    m_sendStallMs = sendStallMs;
}

TransferConnectionInfo LocalTransferServer::start(const QByteArray& bundleBytes, const QByteArray& manifestJson)
{
    stop();
    // Owner-only, in the program's own folder; removed by stop() and, after a kill, at the next start.
    QTemporaryFile file(private_files::newPath(QStringLiteral("share"), QStringLiteral("-XXXXXX.tvrn")));
    // The file must outlive this function; from startFile() on, m_deleteBundle makes stop()
    // responsible for removing it.
    file.setAutoRemove(false);
    if (!file.open())
        throw AppError(file.errorString());
    // Flushing brings out a failure to write buffered bytes, such as a full disk, before the share
    // starts.
    if (file.write(bundleBytes) != bundleBytes.size() || !file.flush()) {
        const QString text = file.errorString();
        file.remove();
        throw AppError(text);
    }
    const QString path = file.fileName();
    file.close();
    return startFile(path, manifestJson, true);
}

TransferConnectionInfo LocalTransferServer::startFile(const QString& bundlePath, const QByteArray& manifestJson,
                                                      bool deleteOnStop)
{
    // When called from start(), m_bundlePath is already empty, so this second stop() cannot delete
    // the file just written.
    stop();
    m_bundlePath = bundlePath;
    m_deleteBundle = deleteOnStop;
    m_manifestJson = manifestJson;
    m_downloadCount = 0;
    m_pin = TransferPin::generate();
    m_addresses = LocalAddressDiscovery::discoverLocalIpv4Addresses(m_lister);
    m_host = LocalAddressDiscovery::chooseHost(m_addresses);

    auto server = std::make_unique<PinHttpServer>(nullptr, m_clockMs);
    // A deadline of 0 keeps the server's own values for both timeouts, even if a stall time was
    // set.
    if (m_requestDeadlineMs > 0)
        server->setTimeouts(m_requestDeadlineMs, m_sendStallMs);
    server->setPin(m_pin);
    PinHttpServer* raw = server.get();
    server->addRoutes({
        {QByteArrayLiteral("GET"), TransferConnectionInfo::kInfoPath,
         [this](HttpExchange& exchange) {
             exchange.respond(200, PinHttpServer::kJsonType, m_manifestJson);
             const QString peer = exchange.remoteAddress();
             post(kPeerConnectedPrefix + (peer.isEmpty() ? kUnknownPeer : peer));
         }},
        {QByteArrayLiteral("GET"), TransferConnectionInfo::kBundlePath,
         [this, raw](HttpExchange& exchange) {
             post(kSendingBundle);
             QPointer<LocalTransferServer> self(this);
             QPointer<PinHttpServer> server(raw);
             // The callback runs once the socket has no bytes left to write; an aborted download
             // never reaches it and is not counted.
             exchange.streamFile(m_bundlePath, kBundleType, {}, [self, server] {
                 // A download finishing after the share was replaced does not count for the new one.
                 if (!self || !server || self->m_server.get() != server)
                     return;
                 ++self->m_downloadCount;
                 self->post(transferCompleteText(self->m_downloadCount));
             });
         }},
    });
    QObject::connect(raw, &PinHttpServer::wrongPin, this, &LocalTransferServer::wrongPin);
    QObject::connect(raw, &PinHttpServer::serverError, this,
                     [this](const QString& text) { post(kServerErrorPrefix + text); });
    // Queued: the server is deleted by stop(), never from inside its own call.
    QObject::connect(raw, &PinHttpServer::pinAttemptsExhausted, this, [this] {
        stop();
        post(kTooManyWrongPins);
    }, Qt::QueuedConnection);

    try {
        raw->listenOnAnyIpv4();
    } catch (...) {
        // m_server is still empty here, so the local server is released before stop() clears the
        // share's state and removes a temporary bundle.
        m_server.reset();
        server.reset();
        stop();
        throw;
    }
    m_server = std::move(server);
    post(kReadyPrefix + m_host + QLatin1Char(':') + QString::number(m_server->port()));
    return *connectionInfo();
}

void LocalTransferServer::stop()
{
    if (m_server) {
        m_server->shutDown();
        // Destroying the server also closes bundle files still being streamed, which must precede
        // the removal below because Windows refuses to delete an open file.
        m_server.reset();
    }
    if (m_deleteBundle && !m_bundlePath.isEmpty())
        QFile::remove(m_bundlePath);
    // With path and flag cleared, a repeated stop() does nothing. m_downloadCount is kept, so the
    // total stays readable until the next startFile().
    m_bundlePath.clear();
    m_deleteBundle = false;
    m_manifestJson.clear();
    m_pin.clear();
    m_host.clear();
    m_addresses.clear();
}

bool LocalTransferServer::isServing() const { return bool(m_server); }

int LocalTransferServer::openConnections() const { return m_server ? m_server->openConnections() : 0; }

std::optional<TransferConnectionInfo> LocalTransferServer::connectionInfo() const
{
    if (!m_server || m_host.isEmpty() || m_pin.isEmpty())
        return std::nullopt;
    return TransferConnectionInfo{m_host, int(m_server->port()), m_pin};
}

void LocalTransferServer::post(const QString& text)
{
    if (m_statusOpen)
        Q_EMIT statusPosted(text);
}

} // namespace tavrin
