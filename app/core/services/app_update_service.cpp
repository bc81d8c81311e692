#include "app_update_service.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/platform/app_version.h"
#include "core/platform/file_digest.h"
#include "core/platform/plugins.h"
#include "core/services/app_settings.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <memory>

#ifndef TAVRIN_UPDATE_MANIFEST_URL
#define TAVRIN_UPDATE_MANIFEST_URL "https://updates.tavrin.example/downloads/tavrin/latest.json"
#endif

namespace tavrin {

namespace {

QString textValue(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().trimmed() : QString();
}

qint64 wholeNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return 0;
    return static_cast<qint64>(std::trunc(std::clamp(d, -9.0e15, 9.0e15)));
}

struct VersionCore {
    int part[3] = {0, 0, 0};
};

VersionCore versionCore(const QString& text)
{
    QString core = text;
    core = core.section(QLatin1Char('-'), 0, 0);
    core = core.section(QLatin1Char('+'), 0, 0).trimmed();
    const QStringList parts = core.split(QLatin1Char('.'));
    VersionCore v;
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        v.part[i] = ok && n >= 0 ? n : 0;
    }
    return v;
}

bool isSocketLevel(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// A redirect that get() refused: said as such, whatever status the reply carries.
void throwIfRedirectRefused(QNetworkReply* reply)
{
    const QVariant to = reply->property("tavrinRefusedRedirect");
    if (to.isValid())
        throw AppError(QStringLiteral("The update server redirected to an address that is not allowed: %1")
                           .arg(to.toString()));
}

int httpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The error of a reply that ended without a usable answer (no HTTP status to report).
std::exception_ptr transportError(QNetworkReply* reply)
{
    const QString where = reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (reply->property("tavrinTimedOut").toBool())
        return std::make_exception_ptr(NetworkError(QStringLiteral("Connection timed out (%1)").arg(where)));
    if (isSocketLevel(reply->error()))
        return std::make_exception_ptr(
            NetworkError(QStringLiteral("%1 (%2)").arg(reply->errorString(), where)));
    return std::make_exception_ptr(AppError(QStringLiteral("%1 (%2)").arg(reply->errorString(), where)));
}

} // namespace

AppUpdateService::Options AppUpdateService::defaultOptions()
{
    Options o;
    auto settings = openAppSettings();
    const QString stored = settings->value(kManifestUrlKey).toString().trimmed();
    o.manifestUrl = QUrl(stored.isEmpty() ? QStringLiteral(TAVRIN_UPDATE_MANIFEST_URL) : stored);
    o.allowLoopbackHttp = settings->value(kAllowLoopbackHttpKey, 0).toInt() == 1;
    return o;
}

AppUpdateService::AppUpdateService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    // Each redirect is checked in get(): only to https, or to loopback while plain http there is
    // allowed (a redirect to http://0.0.0.0 would otherwise reach this machine's other servers).
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

AppUpdateService::~AppUpdateService() = default;

bool AppUpdateService::isAcceptedUrl(const QUrl& url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http") || !allowLoopbackHttp)
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString AppUpdateService::plainFileName(const QString& name)
{
    QString last = name;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1).trimmed();
    const bool control = std::any_of(last.cbegin(), last.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c == QLatin1Char(':'); });
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || control
        || last.size() > 200)
        throw FormatError(QStringLiteral("The update names an unusable installer file: \"%1\"").arg(name));
    return last;
}

QNetworkReply* AppUpdateService::get(const QUrl& url, int headTimeoutMs, bool manifest)
{
    QNetworkRequest request(url);
    if (manifest) {
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("cache-control", "no-cache");
    }
    QNetworkReply* reply = m_network->get(request);
    const bool allowLoopbackHttp = m_options.allowLoopbackHttp;
    connect(reply, &QNetworkReply::redirected, reply, [reply, allowLoopbackHttp](const QUrl& to) {
        if (isAcceptedUrl(reply->url().resolved(to), allowLoopbackHttp)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        reply->setProperty("tavrinRefusedRedirect", reply->url().resolved(to).toString(QUrl::RemoveUserInfo));
        reply->abort();
    });
    // Connecting and the response head share one deadline; the body has none.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("tavrinTimedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    timer->start(headTimeoutMs);
    return reply;
}

void AppUpdateService::checkForUpdate(std::function<void(UpdateCheckResult)> done, Failed failed)
{
    const AppVersion current = currentAppVersion();
    const QUrl url = m_options.manifestUrl;
    if (!isAcceptedUrl(url, m_options.allowLoopbackHttp)) {
        QTimer::singleShot(0, this, [failed, url] {
            failed(std::make_exception_ptr(AppError(
                QStringLiteral("The update address must use https: %1").arg(url.toString()))));
        });
        return;
    }
    QNetworkReply* reply = get(url, m_options.checkTimeoutMs, true);
    const qint64 limit = m_options.maxManifestBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        if (received > limit) {
            reply->setProperty("tavrinTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, current, url, done, failed] {
        reply->deleteLater();
        std::exception_ptr error;
        UpdateCheckResult result;
        try {
            throwIfRedirectRefused(reply);
            const int status = httpStatus(reply);
            if (reply->property("tavrinTooLarge").toBool())
                throw FormatError(kInvalidManifestText);
            if (status == 0)
                std::rethrow_exception(transportError(reply));
            if (status != 200)
                throw HttpError(status, QStringLiteral("Update server returned HTTP %1 (%2)")
                                            .arg(status)
                                            .arg(url.toString(QUrl::RemoveUserInfo)));
            const QByteArray body = reply->readAll();
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = strict(body);
            if (strict.hasError())
                throw FormatError(kInvalidManifestText);
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (!doc.isObject())
                throw FormatError(kInvalidManifestText);
            result = parseManifest(current.buildAsInt(), current.version, doc.object());
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            failed(error);
        else
            done(result);
    });
}

UpdateCheckResult AppUpdateService::parseManifest(int currentBuild, const QString& currentVersion,
                                                  const QJsonObject& manifest)
{
    UpdateCheckResult r;
    r.currentVersion = currentVersion;
    r.currentBuild = currentBuild;
    const QString version = textValue(manifest, "version");
    r.latestVersion = version.isEmpty() ? currentVersion : version;
    r.latestBuild = static_cast<int>(std::clamp<qint64>(wholeNumber(manifest, "build_number"), INT_MIN, INT_MAX));
    r.releaseNotes = textValue(manifest, "release_notes");

    const QJsonValue platforms = manifest.value(QLatin1String("platforms"));
    if (platforms.isObject()) {
        const QJsonValue windows = platforms.toObject().value(QLatin1String("windows"));
        if (windows.isObject()) {
            const QJsonObject w = windows.toObject();
            UpdateAsset asset;
            asset.url = textValue(w, "url");
            asset.fileName = textValue(w, "file_name");
            asset.sizeBytes = wholeNumber(w, "size_bytes");
            asset.sha256 = textValue(w, "sha256").toLower();
            if (!asset.url.isEmpty() && !asset.fileName.isEmpty())
                r.windows = asset;
        }
    }
    r.updateAvailable = !version.isEmpty() && r.windows.has_value()
        && isNewerVersion(currentBuild, currentVersion, r.latestBuild, version);
    return r;
}

bool AppUpdateService::isNewerVersion(int currentBuild, const QString& currentVersion,
                                      int releaseBuild, const QString& releaseVersion)
{
    const VersionCore a = versionCore(currentVersion);
    const VersionCore b = versionCore(releaseVersion);
    for (int i = 0; i < 3; ++i) {
        if (b.part[i] != a.part[i])
            return b.part[i] > a.part[i];
    }
    return releaseBuild > currentBuild;
}

QString AppUpdateService::formatBytes(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    static const char* units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1), QLatin1String(units[unit]));
}

namespace {

// One download in flight: the open file and what the callbacks need. Owned by the reply's
// finished handler; the file is removed unless the download completed.
struct Download {
    QFile file;
    qint64 received = 0;
    qint64 total = 0;
    bool cancelled = false;
    std::exception_ptr writeError;
};

} // namespace

void AppUpdateService::downloadAndInstallUpdate(
    const UpdateAsset& asset, std::function<bool()> isCancelled,
    std::function<void(double, qint64, qint64)> onProgress, std::function<void(const QString&)> onStatus,
    std::function<void()> done, Failed failed)
{
    auto fail = [this, failed](std::exception_ptr e) {
        QTimer::singleShot(0, this, [failed, e] { failed(e); });
    };
    onStatus(kConnectingText);

    QString target;
    try {
        const QString dirPath = m_options.updatesDir.isEmpty()
            ? QDir::temp().filePath(QStringLiteral("updates"))
            : m_options.updatesDir;
        if (!QDir().mkpath(dirPath))
            throw AppError(QStringLiteral("Cannot create the folder %1").arg(dirPath));
        target = QDir(dirPath).filePath(plainFileName(asset.fileName));
        if (QFile::exists(target) && !QFile::remove(target))
            throw AppError(QStringLiteral("Cannot replace %1").arg(target));
        const QUrl url(asset.url);
        if (!isAcceptedUrl(url, m_options.allowLoopbackHttp))
            throw AppError(QStringLiteral("The installer address must use https: %1").arg(asset.url));
    } catch (...) {
        fail(std::current_exception());
        return;
    }

    QNetworkReply* reply = get(QUrl(asset.url), m_options.downloadHeadTimeoutMs, false);
    auto state = std::make_shared<Download>();
    state->file.setFileName(target);
    const QString fileName = QFileInfo(target).fileName();

    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, state, asset, fileName, onStatus] {
        const int status = httpStatus(reply);
        if (status != 200 || state->file.isOpen())
            return;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        state->total = length >= 1 ? length : asset.sizeBytes;
        onStatus(QStringLiteral("Downloading %1...").arg(fileName));
        if (!state->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state->writeError = std::make_exception_ptr(
                AppError(QStringLiteral("Cannot write %1: %2").arg(state->file.fileName(), state->file.errorString())));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, isCancelled, onProgress] {
        if (!state->file.isOpen() || state->cancelled || state->writeError)
            return;
        if (isCancelled()) {
            state->cancelled = true;
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (state->file.write(chunk) != chunk.size()) {
            state->writeError = std::make_exception_ptr(
                AppError(QStringLiteral("Cannot write %1: %2").arg(state->file.fileName(), state->file.errorString())));
            reply->abort();
            return;
        }
        state->received += chunk.size();
        const double fraction = state->total > 0
            ? std::clamp(static_cast<double>(state->received) / static_cast<double>(state->total), 0.0, 1.0)
            : 0.0;
        onProgress(fraction, state->received, state->total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, asset, onStatus, done, failed] {
        reply->deleteLater();
        std::exception_ptr error;
        try {
            const int status = httpStatus(reply);
            if (state->cancelled)
                throw StateError(kCancelledText);
            if (state->writeError)
                std::rethrow_exception(state->writeError);
            throwIfRedirectRefused(reply);
            if (status != 0 && status != 200)
                throw HttpError(status, QStringLiteral("Download failed (HTTP %1) (%2)")
                                            .arg(status)
                                            .arg(reply->url().toString(QUrl::RemoveUserInfo)));
            if (reply->error() != QNetworkReply::NoError || status == 0)
                std::rethrow_exception(transportError(reply));
            if (!state->file.isOpen())
                throw AppError(QStringLiteral("The download ended before it started."));
            if (!state->file.flush())
                throw AppError(QStringLiteral("Cannot write %1: %2").arg(state->file.fileName(), state->file.errorString()));
            state->file.close();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            if (state->file.isOpen())
                state->file.close();
            QFile::remove(state->file.fileName());
            failed(error);
            return;
        }

        onStatus(kVerifyingText);
        const QString path = state->file.fileName();
        using Digest = std::pair<QString, QString>; // hash, or the read error
        auto* watcher = new QFutureWatcher<Digest>(this);
        connect(watcher, &QFutureWatcher<Digest>::finished, this,
                [watcher, path, asset, onStatus, done, failed] {
                    watcher->deleteLater();
                    std::exception_ptr error;
                    try {
                        const auto [actual, readError] = watcher->result();
                        if (!readError.isEmpty()) {
                            QFile::remove(path);
                            throw AppError(readError);
                        }
                        if (asset.sha256.isEmpty() || actual != asset.sha256.toLower()) {
                            QFile::remove(path);
                            throw StateError(kIntegrityText);
                        }
                        onStatus(kLaunchingText);
                        if (!plugins().processLauncher().startDetached(path, kInstallerSwitches))
                            throw AppError(QStringLiteral("The installer could not be started: %1").arg(path));
                    } catch (...) {
                        error = std::current_exception();
                    }
                    if (error)
                        failed(error);
                    else
                        done();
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
