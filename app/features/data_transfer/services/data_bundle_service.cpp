#include "data_bundle_service.h"

#include "bundle_archive.h"
#include "bundle_json.h"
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
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <sqlite3.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace tavrin {

using namespace bundle;

namespace {

// Deflate levels: the JSON text compresses well at the default level; a picture in a format
// that is not compressed already (a BMP) gets the fastest level.
constexpr int kJsonDeflateLevel = 6;
constexpr int kMediaDeflateLevel = 1;
// Stored as they are: a format that is compressed already would only cost a deflate pass that
// the archive then throws away.
constexpr int kStored = 0;

int mediaLevel(const QString& extension)
{
    static const QStringList compressed{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                        QStringLiteral(".webp"), QStringLiteral(".gif")};
    return compressed.contains(extension, Qt::CaseInsensitive) ? kStored : kMediaDeflateLevel;
}
// Export progress runs in thousandths: reading the tables, then writing the archive.
constexpr qint64 kProgressTotal = 1000;
constexpr qint64 kProgressScanned = 600;

const QString kDeviceSuffix = QStringLiteral(" (windows)");
const QString kFallbackDeviceName = QStringLiteral("Tavrin");

// Statement of the export's own reads (finalised however the export ends).
class ReadStatement {
public:
    ReadStatement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~ReadStatement() { sqlite3_finalize(m_stmt); }
    ReadStatement(const ReadStatement&) = delete;
    ReadStatement& operator=(const ReadStatement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

[[noreturn]] void readFailed(sqlite3* db)
{
    throw AppError(QStringLiteral("Cannot read the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

std::string selectAll(const BundleTable& t)
{
    std::string sql = "SELECT ";
    for (std::size_t c = 0; c < t.columnCount; ++c) {
        if (c)
            sql += ", ";
        sql += t.columns[c];
    }
    sql += " FROM ";
    sql += t.name;
    sql += " ORDER BY id ASC";
    return sql;
}

// The extension of the last segment of a path, dot included; "" when there is none (a name
// that only starts with a dot has none). Both separators count, whatever the platform.
QString extensionOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? last.mid(dot) : QString();
}

struct ExportRun {
    zip_t* za = nullptr;
    QSet<QString> mediaNames;
    // data.json as it is written: a few MB at a time go on to jsonFile, so a year's text
    // (hundreds of MB) is never held whole.
    std::string data;
    QFile jsonFile;
    qint64 jsonBytes = 0;
    static constexpr std::size_t kSpillBytes = std::size_t(4) << 20;

    void spill()
    {
        if (data.empty())
            return;
        if (jsonFile.write(data.data(), qint64(data.size())) != qint64(data.size()))
            throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(jsonFile.errorString()));
        jsonBytes += qint64(data.size());
        data.clear();
        if (jsonBytes > BundleLimits::kMaxDataJsonBytes)
            throw AppError(QStringLiteral("The shop's data is larger than a bundle can carry (%1 MB at most).")
                               .arg(BundleLimits::kMaxDataJsonBytes >> 20));
    }
    TaskControl* control = nullptr;
    qint64 rowsTotal = 1;
    qint64 rowsDone = 0;

    void report(qint64 done)
    {
        control->setProgress(done, kProgressTotal);
        control->throwIfCancelled();
    }

    void rowDone()
    {
        if ((++rowsDone & 4095) == 0)
            report(rowsDone * kProgressScanned / rowsTotal);
    }

    void addEntry(const QString& name, const char* bytes, qint64 size, bool owned, int level)
    {
        zip_source_t* src = zip_source_buffer(za, bytes, zip_uint64_t(size), owned ? 1 : 0);
        if (!src && owned)
            std::free(const_cast<char*>(bytes));
        addSource(name, src, level);
    }

    // A picture is read from its file while the archive is written, never held in memory.
    void addFile(const QString& name, const QString& path, qint64 size, int level)
    {
        zip_error_t error;
        zip_error_init(&error);
#ifdef Q_OS_WIN
        zip_source_t* src = zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                                     zip_int64_t(size), &error);
#else
        zip_source_t* src = zip_source_file_create(QFile::encodeName(path).constData(), 0, zip_int64_t(size), &error);
#endif
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (!src)
            throw AppError(QStringLiteral("Cannot read the picture %1: %2").arg(QDir::toNativeSeparators(path), why));
        addSource(name, src, level);
    }

    void addSource(const QString& name, zip_source_t* src, int level)
    {
        if (!src)
            throw AppError(QStringLiteral("Cannot build the bundle: %1").arg(QString::fromUtf8(zip_strerror(za))));
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_file_add(za, utf8.constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            throw AppError(QStringLiteral("Cannot build the bundle: %1").arg(QString::fromUtf8(zip_strerror(za))));
        }
        if (level == kStored)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
    }

    // The entry name of a picture file, adding the file under that name the first time.
    std::optional<QString> packMediaFile(const QString& rawPath, const QString& base)
    {
        const QString path = rawPath.trimmed();
        if (path.isEmpty())
            return std::nullopt;
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return std::nullopt;
        QString ext = extensionOf(path);
        if (ext.isEmpty())
            ext = QStringLiteral(".png");
        const QString name = QString::fromLatin1(kMediaPrefix.data(), qsizetype(kMediaPrefix.size()))
                             + DataBundleService::sanitizeFilename(base) + ext;
        if (!mediaNames.contains(name)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt; // unreadable counts as missing
            const qint64 size = file.size();
            // What the reader would refuse is not written: every bundle must read back.
            if (size > BundleLimits::kMaxEntryBytes)
                throw AppError(QStringLiteral("The picture %1 is larger than a bundle can carry (%2 MB at most).")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(BundleLimits::kMaxEntryBytes >> 20));
            file.close();
            addFile(name, path, size, mediaLevel(ext));
            mediaNames.insert(name);
        }
        return name;
    }

    void appendText(sqlite3_stmt* stmt, int c)
    {
        appendJsonString(data, reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                         std::size_t(sqlite3_column_bytes(stmt, c)));
    }

    void appendColumn(sqlite3_stmt* stmt, int c)
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: appendJsonInt(data, sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: appendJsonDouble(data, sqlite3_column_double(stmt, c)); break;
        case SQLITE_NULL: data.append("null"); break;
        default: appendText(stmt, c); break; // text, and a blob read as text
        }
    }

    // One table's rows, in ascending id, as objects of every column. Returns the row count.
    qint64 writeRows(sqlite3* h, const BundleTable& t, bool optional)
    {
        ReadStatement stmt(h, selectAll(t));
        if (!stmt.get()) {
            if (optional)
                return 0;
            readFailed(h);
        }
        const bool products = t.name == kTables[Products].name;
        std::vector<std::string> keys;
        for (std::size_t c = 0; c < t.columnCount; ++c)
            keys.push_back((c ? ",\"" : "{\"") + std::string(t.columns[c]) + "\":");
        qint64 rows = 0;
        for (;;) {
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                readFailed(h);
            if (rows++)
                data.push_back(',');
            for (int c = 0; c < int(t.columnCount); ++c) {
                data.append(keys[c]);
                if (products && c == 7)
                    appendPicture(stmt.get());
                else
                    appendColumn(stmt.get(), c);
            }
            data.push_back('}');
            if (data.size() >= kSpillBytes)
                spill();
            rowDone();
        }
        return rows;
    }

    // A product's "image_path": its media entry name, or null without a picture file.
    void appendPicture(sqlite3_stmt* stmt)
    {
        if (sqlite3_column_type(stmt, 7) == SQLITE_NULL) {
            data.append("null");
            return;
        }
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 7)),
                                               sqlite3_column_bytes(stmt, 7));
        const QString code = sqlite3_column_type(stmt, 1) == SQLITE_NULL
                                 ? QStringLiteral("prod_") + QString::number(sqlite3_column_int64(stmt, 0))
                                 : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                                     sqlite3_column_bytes(stmt, 1));
        const auto name = packMediaFile(path, QStringLiteral("prod_") + code);
        if (!name) {
            data.append("null");
            return;
        }
        const QByteArray utf8 = name->toUtf8();
        appendJsonString(data, utf8.constData(), std::size_t(utf8.size()));
    }

    void appendSettings(std::string_view key, const OrderedMap& map)
    {
        data.append(",\"").append(key).append("\":{");
        for (qsizetype i = 0; i < map.size(); ++i) {
            if (i)
                data.push_back(',');
            const QByteArray k = map.keys().at(i).toUtf8();
            appendJsonString(data, k.constData(), std::size_t(k.size()));
            data.push_back(':');
            const QVariant& v = map.values().at(i);
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                appendJsonInt(data, v.toLongLong());
            } else {
                const QByteArray s = v.toString().toUtf8();
                appendJsonString(data, s.constData(), std::size_t(s.size()));
            }
        }
        data.push_back('}');
    }
};

void progressThunk(zip_t*, double fraction, void* state)
{
    auto* run = static_cast<ExportRun*>(state);
    run->control->setProgress(kProgressScanned + qint64(fraction * double(kProgressTotal - kProgressScanned)),
                              kProgressTotal);
}

int cancelThunk(zip_t*, void* state)
{
    return static_cast<ExportRun*>(state)->control->isCancelled() ? 1 : 0;
}

zip_t* createArchive(const QString& path)
{
    zip_error_t error;
    zip_error_init(&error);
#ifdef Q_OS_WIN
    zip_source_t* src = zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (src && !za)
        zip_source_free(src);
#else
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        zip_error_init_with_code(&error, code);
#endif
    if (!za) {
        const QString msg = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, msg));
    }
    zip_error_fini(&error);
    return za;
}

} // namespace

DataBundleService::DataBundleService() = default;

DataBundleService::DataBundleService(SqliteDatabase& db, QString mediaDir)
    : m_db(&db), m_mediaDir(std::move(mediaDir))
{
}

SqliteDatabase& DataBundleService::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QString DataBundleService::mediaDir()
{
    if (m_mediaDir.isEmpty())
        return getMediaDir();
    if (!QDir().mkpath(m_mediaDir))
        throw AppError(QStringLiteral("Cannot create folder %1").arg(m_mediaDir));
    return QDir(m_mediaDir).absolutePath();
}

int DataBundleService::sweepLeftovers()
{
    return private_files::sweepStale() + private_files::sweepStaging(getMediaDir(), BundleLimits::kStagingPrefix);
}

QString DataBundleService::getMediaDir()
{
    return private_files::programFolder(QStringLiteral("media"));
}

QString DataBundleService::sanitizeFilename(const QString& name)
{
    QString out = name;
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
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(ch))
            return false;
        if (ch.isSurrogate() || ch.category() == QChar::Other_Format)
            return false; // lone halves, and invisible marks that make one name look like another
    }
    // Windows drops a trailing dot or space, so such a name would land on another file.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // Windows device names, with or without an extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList kDevices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                         QStringLiteral("NUL"), QStringLiteral("CONIN$"),
                                         QStringLiteral("CONOUT$")};
    if (kDevices.contains(stem))
        return false;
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
    struct RemoveUnlessMoved {
        QString path;
        ~RemoveUnlessMoved()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temp}, jsonCleanup{temp + QStringLiteral(".json")};
    ExportRun run;
    run.control = &control;
    run.jsonFile.setFileName(jsonCleanup.path);
    if (!run.jsonFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(run.jsonFile.errorString()));
    run.za = createArchive(temp);
    TransferManifest manifest;
    try {
        database.transaction([&] {
            sqlite3* h = database.handle();
            // Row counts first, for the progress of the scan only.
            qint64 total = 0;
            for (int t = 0; t < TableCount; ++t) {
                if (t >= kFirstHistoryTable && scope == TransferScope::catalogOnly)
                    break;
                ReadStatement count(h, "SELECT COUNT(*) FROM " + std::string(kTables[t].name));
                if (count.get() && sqlite3_step(count.get()) == SQLITE_ROW)
                    total += sqlite3_column_int64(count.get(), 0);
            }
            run.rowsTotal = std::max<qint64>(total, 1);
            run.report(0);

            qint64 counts[TableCount] = {};
            run.data.reserve(ExportRun::kSpillBytes + (std::size_t(1) << 20));
            run.data.push_back('{');
            for (int t = 0; t < TableCount; ++t) {
                if (t)
                    run.data.push_back(',');
                run.data.append("\"").append(kTables[t].name).append("\":[");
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
            store.logoPath = run.packMediaFile(store.logoPath, QStringLiteral("store_logo")).value_or(QString());
            run.appendSettings(kStoreSettingsKey, store.toMap());
            run.appendSettings(kPaymentSettingsKey, PaymentSettingsService::load().toMap());
        }
        run.data.push_back('}');
        run.spill();
        if (!run.jsonFile.flush())
            throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(run.jsonFile.errorString()));
        run.jsonFile.close();

        manifest.exportedAt = tavrin::now();
        manifest.sourceDevice = deviceLabel();
        manifest.scope = scope;
        manifest.includesSettings = includeSettings;
        manifest.media = run.mediaNames.size();

        const QByteArray manifestText = manifest.toJsonBytes();
        run.addEntry(QString::fromLatin1(kManifestEntry.data(), qsizetype(kManifestEntry.size())),
                     manifestText.constData(), manifestText.size(), false, kJsonDeflateLevel);
        run.addFile(QString::fromLatin1(kDataEntry.data(), qsizetype(kDataEntry.size())), jsonCleanup.path,
                    run.jsonBytes, kJsonDeflateLevel);
        run.report(kProgressScanned);
        zip_register_progress_callback_with_state(run.za, 0.01, progressThunk, nullptr, &run);
        zip_register_cancel_callback_with_state(run.za, cancelThunk, nullptr, &run);
        if (zip_close(run.za) != 0) {
            const bool wasCancelled = zip_error_code_zip(zip_get_error(run.za)) == ZIP_ER_CANCELLED;
            const QString msg = QString::fromUtf8(zip_strerror(run.za));
            zip_discard(run.za);
            run.za = nullptr;
            if (wasCancelled)
                throw CancelledError();
            throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, msg));
        }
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
    result.fileName = bundleFileName(scope, result.manifest.exportedAt);
    return result;
}

namespace {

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
