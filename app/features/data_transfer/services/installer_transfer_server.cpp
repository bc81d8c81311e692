/*
 * Serves one installer file over HTTP on the local network behind a PIN and keeps count of
 * completed downloads. start() ends the previous share, describes and hashes the file, picks a PIN
 * and a host, and then opens a PinHttpServer. The route handlers read m_manifest, m_filePath and
 * m_pin when a request comes in, so these members are filled before listening begins. stop() shuts
 * the server down and clears the PIN, host and path, while status texts leave through post().
 */
#include "installer_transfer_server.h"

#include "app_installer_service.h"
#include "core/errors.h"
#include "data_bundle_service.h"
#include "local_transfer_server.h"
#include "pin_http_server.h"
#include "transfer_pin.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace tavrin {

namespace {

QString html(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

InstallerTransferServer::InstallerTransferServer(QObject* parent) : QObject(parent) {}

// The status gate is closed before stop(), so a text posted while the server shuts down reaches no
// listener of a half-destroyed object.
InstallerTransferServer::~InstallerTransferServer()
{
    m_statusOpen = false;
    stop();
}

QByteArray InstallerTransferServer::attachmentHeader(const QString& fileName)
{
    QString fallback;
    bool plain = true;
    for (const QChar c : fileName) {
        // A quote or backslash would end or escape the quoted filename, and a control character
        // could break the header line. What passes is pure ASCII, so toLatin1() below loses
        // nothing.
        const bool safe = c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('"') && c != QLatin1Char('\\');
        plain = plain && safe;
        fallback += safe ? c : QLatin1Char('_');
    }
    QByteArray value = "attachment; filename=\"" + fallback.toLatin1() + '"';
    // The exact name is added only when the fallback differs from it: a"b.apk gives
    // filename="a_b.apk"; filename*=UTF-8''a%22b.apk, while app.apk gets the plain form alone.
    if (!plain)
        value += "; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
    return value;
}

QByteArray InstallerTransferServer::downloadPage(const InstallerManifest& m, const QString& pin)
{
    // The page a phone's browser shows; its look is in the page itself, in the resources.
    QFile file(QStringLiteral(":/assets/web/installer_page.html"));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The download page is missing from this build."));
    // All five values go into one arg() call, which substitutes them in a single pass. With
    // chained calls, a file name containing %2 would itself be filled in by the next value.
    const QString page = QString::fromUtf8(file.readAll())
                             .arg(html(m.filename), html(m.fullVersion()), html(m.fileSizeLabel()),
                                  html(m.sourceDevice),
                                  QString::fromLatin1(QUrl::toPercentEncoding(pin)));
    return page.toUtf8();
}

InstallerConnectionInfo InstallerTransferServer::start(const QString& appVersion, const QString& buildNumber,
                                                       const QString& fileName, const QString& filePath)
{
    // Stopping comes before the file check, so a start that fails on a missing file still leaves
    // the earlier share ended.
    stop();
    const QFileInfo file(filePath);
    if (!file.isFile())
        throw AppError(AppInstallerService::kNotFoundText + QStringLiteral(": ") + filePath);

    InstallerManifest manifest;
    manifest.appVersion = appVersion;
    manifest.buildNumber = buildNumber;
    manifest.platform = AppInstallerService::inferPlatform(fileName);
    manifest.filename = fileName;
    manifest.fileSize = file.size();
    manifest.sha256 = AppInstallerService::computeSha256(filePath);
    manifest.sourceDevice = DataBundleService::deviceLabel();

    m_manifest = manifest;
    // The path is made absolute because the file is opened again for later requests, when the
    // working directory may have changed.
    m_filePath = file.absoluteFilePath();
    m_downloadCount = 0;
    m_pin = TransferPin::generate();
    m_host = LocalAddressDiscovery::chooseHost(LocalAddressDiscovery::discoverLocalIpv4Addresses(m_lister));

    auto server = std::make_unique<PinHttpServer>();
    server->setPin(m_pin);
    PinHttpServer* raw = server.get();
    auto page = [this](HttpExchange& exchange) {
        exchange.respond(200, kHtmlType, downloadPage(m_manifest, m_pin));
    };
    server->addRoutes({
        {QByteArrayLiteral("GET"), QStringLiteral("/"), page},
        {QByteArrayLiteral("GET"), QString(), page},
        {QByteArrayLiteral("GET"), kInfoPath,
         [this](HttpExchange& exchange) {
             exchange.respond(200, PinHttpServer::kJsonType, m_manifest.toJson());
         }},
        {QByteArrayLiteral("GET"), kDownloadPath,
         [this, raw](HttpExchange& exchange) {
             post(QStringLiteral("Sending %1...").arg(m_manifest.filename));
             // The completion callback can run after this object or the server is gone. QPointer
             // turns null then, where a raw pointer would dangle.
             QPointer<InstallerTransferServer> self(this);
             QPointer<PinHttpServer> server(raw);
             exchange.streamFile(m_filePath, kFileType,
                                 {{QByteArrayLiteral("Content-Disposition"), attachmentHeader(m_manifest.filename)}},
                                 [self, server] {
                                     // The last test drops a completion from an earlier share, so
                                     // it does not count towards the one started since.
                                     if (!self || !server || self->m_server.get() != server)
                                         return;
                                     ++self->m_downloadCount;
                                     self->post(QStringLiteral("Installer downloaded (%1 completed)")
                                                    .arg(self->m_downloadCount));
                                 });
         }},
    });
    connect(raw, &PinHttpServer::serverError, this, [this](const QString& text) { post(kServerErrorPrefix + text); });
    // The connection is queued because stop() destroys the server that emits this signal; a direct
    // call would delete the sender in the middle of its own emission.
    connect(raw, &PinHttpServer::pinAttemptsExhausted, this, [this] {
        stop();
        post(LocalTransferServer::kTooManyWrongPins);
    }, Qt::QueuedConnection);

    try {
        raw->listenOnAnyIpv4();
    } catch (...) {
        // m_server is still empty here, so the local server is dropped by hand and stop() only
        // clears the PIN, host and path set above.
        server.reset();
        stop();
        throw;
    }
    // Ownership moves only once listening has succeeded, which is what lets isServing() test the
    // pointer alone. The raw pointer held by the handlers stays valid, as the object itself does
    // not move.
    m_server = std::move(server);
    post(QStringLiteral("Sharing %1 on %2:%3").arg(m_manifest.filename, m_host).arg(m_server->port()));
    return *connectionInfo();
}

// May be called with nothing running. The manifest and the download count are kept, so both can
// still be read after the share ends.
void InstallerTransferServer::stop()
{
    if (m_server) {
        m_server->shutDown();
        m_server.reset();
    }
    m_pin.clear();
    m_host.clear();
    m_filePath.clear();
}

bool InstallerTransferServer::isServing() const { return bool(m_server); }

std::optional<InstallerConnectionInfo> InstallerTransferServer::connectionInfo() const
{
    if (!m_server || m_host.isEmpty() || m_pin.isEmpty())
        return std::nullopt;
    return InstallerConnectionInfo{m_host, int(m_server->port()), m_pin};
}

void InstallerTransferServer::post(const QString& text)
{
    if (m_statusOpen)
        Q_EMIT statusPosted(text);
}

} // namespace tavrin
