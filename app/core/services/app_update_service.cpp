/*
 * Turns a JSON release manifest into an UpdateCheckResult, and an UpdateAsset into a running
 * installer. checkForUpdate() fetches and decodes the manifest, then parseManifest() and
 * isNewerVersion() decide what to offer; the caller hands the resulting asset to
 * downloadAndInstallUpdate(), which fetches, checks and launches it. Both requests are set up by
 * request(), so they share the redirect rule of isAcceptedUrl(), and errorOf() turns their
 * transport errors into the project's own. The two calls share nothing but m_options, so the asset
 * has to travel through the caller.
 */
#include "app_update_service.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/platform/app_version.h"
#include "core/platform/http_download.h"
#include "core/platform/plugins.h"
#include "core/services/app_settings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#ifndef TAVRIN_UPDATE_MANIFEST_URL
// Applies when the build defines no address of its own. A replacement has to be a string literal
// too, because defaultOptions() wraps the macro in QStringLiteral.
#define TAVRIN_UPDATE_MANIFEST_URL "https://updates.tavrin.example/downloads/tavrin/latest.json"
#endif

namespace tavrin {

namespace {

// A key that is missing, null or of another type reads as an empty string, so callers need just
// one test for "not given". A version written as the number 2 instead of "2" therefore counts as
// absent.
QString textValue(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().trimmed() : QString();
}

// Returns 0 for a missing or non-numeric value and cuts fractions towards zero: 12.9 gives 12.
qint64 wholeNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return 0;
    // The clamp has to come before the cast, since converting a double outside the range of qint64
    // is undefined. Up to 9.0e15 a double still holds every whole number exactly.
    return static_cast<qint64>(std::trunc(std::clamp(d, -9.0e15, 9.0e15)));
}

// The three leading numbers of a dotted version; parts that are not given stay 0, so "1.4" equals
// "1.4.0".
struct VersionCore {
    int part[3] = {0, 0, 0};
};

// Cuts everything from the first "-" or "+" and reads up to three dotted parts. "1.4.2-rc.1+7"
// becomes 1, 4, 2. A part that is no number, or is negative, counts as 0, so "v2.1" reads as 0, 1,
// 0; a fourth part is ignored.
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

// The project's error for a request that ended without a usable answer; `status` words an
// answer other than 200.
std::exception_ptr errorOf(const DownloadError& e, const QUrl& url, const std::function<QString(int)>& status)
{
    using Kind = DownloadError::Kind;
    // User name, password and query are dropped because this text ends up in a message.
    const QString where = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    switch (e.kind()) {
    case Kind::Redirect:
        return std::make_exception_ptr(
            AppError(QStringLiteral("The update server redirected to an address that is not allowed: %1")
                         .arg(e.redirectTarget().toString(QUrl::RemoveUserInfo))));
    case Kind::Status: return std::make_exception_ptr(HttpError(e.status(), status(e.status())));
    case Kind::ConnectTimeout:
    case Kind::HeadTimeout:
    case Kind::Stall: return std::make_exception_ptr(NetworkError(QStringLiteral("Connection timed out (%1)").arg(where)));
    case Kind::Cancelled: return std::make_exception_ptr(StateError(AppUpdateService::kCancelledText));
    case Kind::Write:
    case Kind::Digest: return std::make_exception_ptr(AppError(e.message()));
    // Kinds without a wording of their own keep their DownloadError, so a receiver of `failed` has
    // to be ready for that type as well.
    default: return std::make_exception_ptr(e);
    }
}

} // namespace

AppUpdateService::Options AppUpdateService::defaultOptions()
{
    Options o;
    const UpdateSettings stored = UpdateSettings::load();
    // The stored address wins over the one built in. It is not checked here; checkForUpdate() does
    // that before any request goes out.
    o.manifestUrl = QUrl(stored.manifestUrl.isEmpty() ? QStringLiteral(TAVRIN_UPDATE_MANIFEST_URL) : stored.manifestUrl);
    o.allowLoopbackHttp = stored.allowLoopbackHttp;
    return o;
}

AppUpdateService::AppUpdateService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

AppUpdateService::~AppUpdateService() = default;

// The scheme decides first: https passes with any host, and anything else but http fails whatever
// the switch says. An address without a host, such as a file path, never passes.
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

// Both kinds of slash count as separators, so "win\x64/Setup.exe" gives "Setup.exe". A name ending
// in a slash has an empty last segment and throws.
QString AppUpdateService::plainFileName(const QString& name)
{
    QString last = name;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1).trimmed();
    // A colon would let a Windows name carry a drive ("C:Setup.exe") or an alternate data stream,
    // so it is refused along with control characters.
    const bool control = std::any_of(last.cbegin(), last.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c == QLatin1Char(':'); });
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || control
        || last.size() > 200)
        throw FormatError(QStringLiteral("The update names an unusable installer file: \"%1\"").arg(name));
    return last;
}

// Holds what the manifest and installer requests have in common; the callers add headers, size
// limit, target file and cancel token.
HttpDownload::Request AppUpdateService::request(const QUrl& url, int connectTimeoutMs, int headTimeoutMs) const
{
    HttpDownload::Request r;
    r.url = url;
    r.connectTimeoutMs = connectTimeoutMs;
    r.headTimeoutMs = headTimeoutMs;
    r.stallTimeoutMs = 0; // the body has no limit
    // Each redirect only to https, or to loopback while plain http there is allowed (a redirect
    // to http://0.0.0.0 would otherwise reach this machine's other servers).
    const bool allowLoopbackHttp = m_options.allowLoopbackHttp;
    // The switch is captured by value, so the check holds no pointer to the service.
    r.allowRedirect = [allowLoopbackHttp](const QUrl& to) { return isAcceptedUrl(to, allowLoopbackHttp); };
    return r;
}

// Fetches the manifest and reports exactly one result per finished request, through `done` or
// `failed`. "No update" is a normal result with updateAvailable false, not a failure.
void AppUpdateService::checkForUpdate(std::function<void(UpdateCheckResult)> done, Failed failed)
{
    const AppVersion current = currentAppVersion();
    const QUrl url = m_options.manifestUrl;
    if (!isAcceptedUrl(url, m_options.allowLoopbackHttp)) {
        // Posted instead of called directly, so `failed` does not run before this method has
        // returned. With `this` as context the timer is dropped if the service is deleted first.
        QTimer::singleShot(0, this, [failed, url] {
            failed(std::make_exception_ptr(AppError(
                QStringLiteral("The update address must use https: %1").arg(url.toString()))));
        });
        return;
    }
    HttpDownload::Request r = request(url, m_options.checkConnectTimeoutMs, m_options.checkTimeoutMs);
    r.headers = {{QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")},
                 {QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache")}};
    r.maxBytes = m_options.maxManifestBytes;
    HttpDownload::get(
        this, std::move(r), {},
        [current, done, failed](HttpDownload::Response response) {
            // The outcome is collected first and the callbacks run outside the try block.
            // Otherwise an exception thrown by `done` would be caught here and reported through
            // `failed` as a bad manifest.
            std::exception_ptr error;
            UpdateCheckResult result;
            try {
                // Stateless makes a sequence cut off at the end of the body an error instead of
                // something kept for a next call. hasError() is meaningful only once the
                // conversion to QString has run.
                QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString text = strict(response.body);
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
        },
        [url, failed](const DownloadError& e) {
            // A body over maxManifestBytes (1 MiB by default) cannot be a real manifest, so it
            // gets the same wording as one that does not parse.
            if (e.kind() == DownloadError::Kind::TooLarge) {
                failed(std::make_exception_ptr(FormatError(kInvalidManifestText)));
                return;
            }
            failed(errorOf(e, url, [url](int status) {
                return QStringLiteral("Update server returned HTTP %1 (%2)")
                    .arg(status)
                    .arg(url.toString(QUrl::RemoveUserInfo));
            }));
        });
}

// Tolerates missing fields instead of throwing: without a version, latestVersion repeats the
// current one and no update is offered. The asset is set when it has both an address and a file
// name. A missing size or checksum does not hide the update here, but downloadAndInstallUpdate()
// refuses an asset without a checksum.
UpdateCheckResult AppUpdateService::parseManifest(int currentBuild, const QString& currentVersion,
                                                  const QJsonObject& manifest)
{
    UpdateCheckResult r;
    r.currentVersion = currentVersion;
    r.currentBuild = currentBuild;
    const QString version = textValue(manifest, "version");
    r.latestVersion = version.isEmpty() ? currentVersion : version;
    // Clamped before narrowing, so a build number of 3000000000 becomes the largest int instead of
    // wrapping to a negative one.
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

// The first differing part decides, so 1.10.0 is newer than 1.9.5 whatever the builds are. Only
// when all three parts match does the build number count: 1.4.0 build 31 replaces 1.4.0 build 30.
// Suffixes are cut off by versionCore(), so "1.4.0-beta" and "1.4.0" differ by build alone.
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

// Divides by 1024 until the value is below 1024 or GB is reached: 1536 gives "1.5 KB", and 5 TB
// gives "5120.0 GB". Zero and negative sizes give "0 B".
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

// Prepares the target, downloads with a checksum, compares, then launches. Errors found before the
// request go through `fail`, later ones arrive from the HttpDownload callbacks. The first onStatus
// call is made before this method returns.
void AppUpdateService::downloadAndInstallUpdate(
    const UpdateAsset& asset, std::function<bool()> isCancelled,
    std::function<void(double, qint64, qint64)> onProgress, std::function<void(const QString&)> onStatus,
    std::function<void()> done, Failed failed)
{
    // Defers the failure to the event loop, as checkForUpdate() does, so a caller can finish its
    // own set-up before `failed` arrives.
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
        // The manifest's file name is cut to its last segment, which keeps the target inside the
        // updates folder.
        target = QDir(dirPath).filePath(plainFileName(asset.fileName));
        // A file left by an earlier run is removed first; if it cannot be deleted, for example
        // because that installer is still open, the update stops before any download.
        if (QFile::exists(target) && !QFile::remove(target))
            throw AppError(QStringLiteral("Cannot replace %1").arg(target));
        const QUrl url(asset.url);
        if (!isAcceptedUrl(url, m_options.allowLoopbackHttp))
            throw AppError(QStringLiteral("The installer address must use https: %1").arg(asset.url));
    } catch (...) {
        fail(std::current_exception());
        return;
    }

    const QUrl url(asset.url);
    HttpDownload::Request r = request(url, m_options.downloadConnectTimeoutMs, m_options.downloadHeadTimeoutMs);
    r.filePath = target;
    r.sha256 = true;
    r.onHashing = [onStatus] { onStatus(kVerifyingText); };
    // The caller's cancel is asked at every chunk; the download stops at the next one.
    CancelToken token;
    r.cancel = token;
    const QString fileName = QFileInfo(target).fileName();
    // Shared, because the callback's captures are const and copies of it must agree on whether
    // "Downloading" has been announced.
    auto started = std::make_shared<bool>(false);
    HttpDownload::get(
        this, std::move(r),
        [token, isCancelled, onProgress, onStatus, fileName, started, expected = asset.sizeBytes](qint64 received,
                                                                                                 qint64 length) {
            if (!*started) {
                *started = true;
                onStatus(QStringLiteral("Downloading %1...").arg(fileName));
            }
            if (isCancelled())
                token.cancel();
            // The length the server reports goes first, then the manifest's size. With neither,
            // the fraction stays 0. The clamp covers a manifest size that is too small: 12 MB
            // received of a stated 10 MB shows 1.0, not 1.2.
            const qint64 total = length >= 1 ? length : expected;
            const double fraction =
                total > 0 ? std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0) : 0.0;
            onProgress(fraction, received, total);
        },
        [asset, onStatus, done, failed](HttpDownload::Response response) {
            std::exception_ptr error;
            try {
                // An empty expected checksum counts as a mismatch, so an installer is never
                // started unverified. The file is deleted before the error is raised, and the
                // launch has to stay below this test.
                if (asset.sha256.isEmpty() || response.sha256 != asset.sha256.toLower()) {
                    QFile::remove(response.filePath);
                    throw StateError(kIntegrityText);
                }
                onStatus(kLaunchingText);
                if (!plugins().processLauncher().startDetached(response.filePath, kInstallerSwitches))
                    throw AppError(QStringLiteral("The installer could not be started: %1").arg(response.filePath));
            } catch (...) {
                error = std::current_exception();
            }
            if (error)
                failed(error);
            else
                done();
        },
        [url, failed](const DownloadError& e) {
            failed(errorOf(e, url, [url](int status) {
                return QStringLiteral("Download failed (HTTP %1) (%2)").arg(status).arg(url.toString(QUrl::RemoveUserInfo));
            }));
        });
}

} // namespace tavrin
