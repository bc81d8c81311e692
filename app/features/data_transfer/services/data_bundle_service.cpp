/*
 * Writes a bundle from the database and reads back the manifest of an existing one. Each export
 * form ends in exportBundleToFile with a TaskControl: it streams the tables into a temporary JSON
 * file within one transaction, adds the settings, then has libzip pack everything into a temporary
 * archive that is moved to its target. ExportRun carries the state shared by these steps,
 * including the archive handle and the JSON buffer. The in-memory form exports to a private file
 * and reads that back. Inspection opens the archive and parses its manifest alone.
 */
#include "data_bundle_service.h"

#include "bundle_archive.h"
#include "bundle_export_run.h"
#include "bundle_limits.h"
#include "bundle_tables.h"
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/platform/private_files.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <sqlite3.h>
#include <zip.h>

namespace tavrin {

using namespace bundle;

namespace {
const QString kDeviceSuffix = QStringLiteral(" (windows)");
const QString kFallbackDeviceName = QStringLiteral("Tavrin");
} // namespace

DataBundleService::DataBundleService() = default;

DataBundleService::DataBundleService(SqliteDatabase& db, QString mediaDir)
    : m_db(&db), m_mediaDir(std::move(mediaDir))
{
}

SqliteDatabase& DataBundleService::db()
{
    // Looked up on each call, so the shared DatabaseHelper connection is touched only when no
    // database was given.
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QString DataBundleService::mediaDir()
{
    // An empty path stands for the default folder. A given folder is created here on demand, and
    // failing to create it throws.
    if (m_mediaDir.isEmpty())
        return getMediaDir();
    if (!QDir().mkpath(m_mediaDir))
        throw AppError(QStringLiteral("Cannot create folder %1").arg(m_mediaDir));
    return QDir(m_mediaDir).absolutePath();
}

int DataBundleService::sweepLeftovers()
{
    // As a static method this knows nothing of a media folder given to the constructor; it sweeps
    // the default one.
    return private_files::sweepStale() + private_files::sweepStaging(getMediaDir(), BundleLimits::kStagingPrefix);
}

QString DataBundleService::getMediaDir()
{
    return private_files::programFolder(QStringLiteral("media"));
}

QString DataBundleService::sanitizeFilename(const QString& name)
{
    QString out = name;
    // Works on single UTF-16 units, which is why the length stays: "é" in composed form becomes
    // one "_", while an emoji stored as a surrogate pair becomes two.
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                        || c == u'.' || c == u'_' || c == u'-';
        if (!ok)
            ch = QLatin1Char('_');
    }
    return out;
}

QString DataBundleService::deviceLabel()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    return (host.isEmpty() ? kFallbackDeviceName : host) + kDeviceSuffix;
}

QString DataBundleService::bundleFileName(TransferScope scope, const QDateTime& at)
{
    return QStringLiteral("tavrin_%1_%2.tvrn").arg(scope.wire(), at.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

bool DataBundleService::isSafeMediaFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > BundleLimits::kMaxMediaNameLength)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        // The C0 controls, DEL and the C1 controls.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(ch))
            return false;
        // The loop sees one UTF-16 unit at a time, so characters beyond U+FFFF, such as most
        // emoji, are refused as well.
        if (ch.isSurrogate() || ch.category() == QChar::Other_Format)
            return false; // lone halves, and invisible marks that make one name look like another
    }
    // Windows drops a trailing dot or space, so such a name would land on another file.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // Windows device names, with or without an extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    // The stem ends at the first dot and is trimmed and upper-cased, so "nul .tar.gz" is compared
    // as "NUL".
    static const QStringList kDevices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                         QStringLiteral("NUL"), QStringLiteral("CONIN$"),
                                         QStringLiteral("CONOUT$")};
    if (kDevices.contains(stem))
        return false;
    // Windows also accepts the superscripts ¹, ² and ³ as port digits, and isDigit() is false for
    // them, hence the three extra codes. "COM1.txt" is refused; "COM10" has five characters and
    // passes.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && (stem.at(3).isDigit() || stem.at(3) == QChar(0xB9) || stem.at(3) == QChar(0xB2)
            || stem.at(3) == QChar(0xB3)))
        return false;
    return true;
}

TransferManifest DataBundleService::exportBundleToFile(const QString& path, TransferScope scope,
                                                       bool includeSettings)
{
    TaskControl idle(CancelToken(), {});
    return exportBundleToFile(path, scope, includeSettings, idle);
}

TransferManifest DataBundleService::exportBundleToFile(const QString& path, TransferScope scope,
                                                       bool includeSettings, TaskControl& control)
{
    SqliteDatabase& database = db();
    // Written in the program's own folder and moved into place once whole: a killed export
    // leaves nothing beside the target, and no other user can read the copy meanwhile.
    const QString temp = private_files::newPath(QStringLiteral("export"));
    // Removes its file on every way out unless the path was cleared first. Only cleanup is ever
    // cleared, after the move; the JSON file is an intermediate and goes on success too.
    struct RemoveUnlessMoved {
        QString path;
        ~RemoveUnlessMoved()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temp}, jsonCleanup{temp + QStringLiteral(".json")};
    // Declared after the two cleanups and therefore destroyed before them: the JSON file is closed
    // by the time it is removed, which Windows requires.
    ExportRun run;
    run.control = &control;
    run.jsonFile.setFileName(jsonCleanup.path);
    if (!run.jsonFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(run.jsonFile.errorString()));
    run.za = createArchive(temp);
    TransferManifest manifest;
    try {
        // One transaction around all the reads gives the tables a common state, so that a sale and
        // its items, for example, match each other.
        database.transaction([&] {
            sqlite3* h = database.handle();
            // Row counts first, for the progress of the scan only.
            qint64 total = 0;
            for (int t = 0; t < TableCount; ++t) {
                // Stopping here is enough because the history tables come last in kTables.
                if (t >= kFirstHistoryTable && scope == TransferScope::catalogOnly)
                    break;
                // SQL cannot bind a table name as a parameter, so it is joined into the text; it
                // comes from the constants in kTables. A count that fails just adds nothing to the
                // total.
                ReadStatement count(h, "SELECT COUNT(*) FROM " + std::string(kTables[t].name));
                if (count.get() && sqlite3_step(count.get()) == SQLITE_ROW)
                    total += sqlite3_column_int64(count.get(), 0);
            }
            // With no rows at all the total is still 1, so progress is never measured against
            // zero.
            run.rowsTotal = std::max<qint64>(total, 1);
            run.report(0);

            // Skipped tables keep their zero, so a catalogue-only manifest reports 0 shifts and 0
            // sales.
            qint64 counts[TableCount] = {};
            run.data.reserve(ExportRun::kSpillBytes + (std::size_t(1) << 20));
            run.data.push_back('{');
            for (int t = 0; t < TableCount; ++t) {
                if (t)
                    run.data.push_back(',');
                run.data.append("\"").append(kTables[t].name).append("\":[");
                // A skipped history table still gets its key with an empty array, as in
                // "shifts":[], so data.json has the same table keys in either scope.
                if (!(t >= kFirstHistoryTable && scope == TransferScope::catalogOnly))
                    counts[t] = run.writeRows(h, kTables[t], t == PartnerProducts);
                run.data.push_back(']');
            }
            manifest.products = counts[Products];
            manifest.partners = counts[Partners];
            manifest.rules = counts[Rules];
            manifest.shifts = counts[Shifts];
            manifest.sales = counts[Sales];
        });

        if (includeSettings) {
            // The bundle's settings section is the settings' maps, the logo as its packed name.
            StoreSettings store = StoreSettingsService::load();
            // Must run before toMap(), so that the map holds the name inside the bundle instead of
            // a local path, and before the media are counted below. Without a packed logo the path
            // is left empty.
            store.logoPath = run.packMediaFile(store.logoPath, QStringLiteral("store_logo")).value_or(QString());
            run.appendSettings(kStoreSettingsKey, store.toMap());
            run.appendSettings(kPaymentSettingsKey, PaymentSettingsService::load().toMap());
        }
        // Closes the object opened before the table loop. The rest of the buffer is then written
        // out and flushed, so that a full disk shows up here and the file is complete before it is
        // packed.
        run.data.push_back('}');
        run.spill();
        if (!run.jsonFile.flush())
            throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(run.jsonFile.errorString()));
        run.jsonFile.close();

        // Filled in only now because the number of media files is not known until the rows and the
        // logo have been handled.
        manifest.exportedAt = tavrin::now();
        manifest.sourceDevice = deviceLabel();
        manifest.scope = scope;
        manifest.includesSettings = includeSettings;
        manifest.media = run.mediaNames.size();

        const QByteArray manifestText = manifest.toJsonBytes();
        // A string_view need not end in a zero byte, so the size is passed along with the pointer.
        run.addEntry(QString::fromLatin1(kManifestEntry.data(), qsizetype(kManifestEntry.size())),
                     manifestText.constData(), manifestText.size(), false, kJsonDeflateLevel);
        run.addFile(QString::fromLatin1(kDataEntry.data(), qsizetype(kDataEntry.size())), jsonCleanup.path,
                    run.jsonBytes, kJsonDeflateLevel);
        run.report(kProgressScanned);
        // libzip does its compressing and writing inside zip_close, so both callbacks have to be
        // registered before it. The precision of 0.01 limits progress calls to steps of about one
        // percent. Both receive &run, which outlives the archive.
        zip_register_progress_callback_with_state(run.za, 0.01, progressThunk, nullptr, &run);
        zip_register_cancel_callback_with_state(run.za, cancelThunk, nullptr, &run);
        if (zip_close(run.za) != 0) {
            // A failed zip_close leaves the archive open. Its error code and text belong to the
            // handle and must be read before zip_discard frees it.
            const bool wasCancelled = zip_error_code_zip(zip_get_error(run.za)) == ZIP_ER_CANCELLED;
            const QString msg = QString::fromUtf8(zip_strerror(run.za));
            zip_discard(run.za);
            run.za = nullptr;
            if (wasCancelled)
                throw CancelledError();
            throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, msg));
        }
        // A successful zip_close has freed the handle; clearing it keeps the catch block below
        // from discarding it again if the cancel check throws.
        run.za = nullptr;
        // The last moment a cancel still leaves nothing behind.
        control.throwIfCancelled();
    } catch (...) {
        if (run.za)
            zip_discard(run.za);
        throw;
    }
    private_files::restrictToOwner(temp);
    private_files::moveReplacing(temp, path);
    // Cleared only after the move has succeeded; if either call above throws, the destructor still
    // deletes the temporary archive.
    cleanup.path.clear();
    control.setProgress(kProgressTotal, kProgressTotal);
    return manifest;
}

ExportBundleResult DataBundleService::exportBundle(TransferScope scope, bool includeSettings)
{
    TaskControl idle(CancelToken(), {});
    return exportBundle(scope, includeSettings, idle);
}

ExportBundleResult DataBundleService::exportBundle(TransferScope scope, bool includeSettings, TaskControl& control)
{
    const QString path = private_files::newPath(QStringLiteral("bundle"));
    ExportBundleResult result;
    // The QFile is local to this block, so it is closed before either removal below runs. The
    // private copy is deleted on success and on failure.
    try {
        result.manifest = exportBundleToFile(path, scope, includeSettings, control);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        result.bytes = file.readAll();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);
    // Takes the time from the manifest instead of reading the clock again, so file name and
    // manifest agree.
    result.fileName = bundleFileName(scope, result.manifest.exportedAt);
    return result;
}

namespace {

// Both entries must be present before anything is unpacked. The declared size is checked first for
// a clear message, and the same limit is passed to readAll.
TransferManifest inspectArchive(BundleArchive& archive)
{
    const auto* manifest = archive.find(QStringLiteral("manifest.json"));
    if (!manifest)
        throw FormatError(BundleLimits::kMissingManifestMessage);
    if (!archive.find(QStringLiteral("data.json")))
        throw FormatError(BundleLimits::kMissingDataMessage);
    if (manifest->size > BundleLimits::kMaxManifestBytes)
        throw FormatError(BundleLimits::kManifestTooLargeMessage);
    return TransferManifest::fromJsonBytes(archive.readAll(*manifest, BundleLimits::kMaxManifestBytes));
}

} // namespace

TransferManifest DataBundleService::inspectBundle(const QByteArray& bytes)
{
    auto archive = BundleArchive::fromBytes(bytes);
    return inspectArchive(*archive);
}

TransferManifest DataBundleService::inspectBundleFile(const QString& path)
{
    auto archive = BundleArchive::fromFile(path);
    return inspectArchive(*archive);
}

} // namespace tavrin
