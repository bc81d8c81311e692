/*
 * Turns the shop's database into the parts of a bundle: JSON text and picture entries in a zip.
 * writeRows() streams a table row by row into the buffer `data`, which spill() moves to jsonFile;
 * product pictures met on the way are added to the archive `za` through packMediaFile(). libzip
 * reads the content of added sources when the archive is closed, so picture files and unowned
 * buffers must last until then. The row scan moves the progress up to kProgressScanned, and the
 * two thunks carry progress and cancellation through the archive writing.
 */
#include "bundle_export_run.h"

#include "bundle_json.h"
#include "bundle_limits.h"
#include "core/errors.h"
#include "core/platform/async.h"
#include "features/data_transfer/services/data_bundle_service.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace tavrin::bundle {

namespace {

// A picture in a format that is not compressed already (a BMP) gets the fastest level.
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

[[noreturn]] void readFailed(sqlite3* db)
{
    throw AppError(QStringLiteral("Cannot read the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// Names go into the SQL unquoted, so a BundleTable needs plain identifiers and an id column.
// Result column c is t.columns[c], an order the fixed indexes in writeRows() and appendPicture()
// depend on.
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
    // Without a separator both searches give -1, so the segment starts at 0. The name
    // "tea.old.PNG" gives ".PNG", and ".hidden" gives nothing.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? last.mid(dot) : QString();
}
} // namespace

void ExportRun::spill()
{
    if (data.empty())
        return;
    if (jsonFile.write(data.data(), qint64(data.size())) != qint64(data.size()))
        throw AppError(QStringLiteral("Cannot write the bundle: %1").arg(jsonFile.errorString()));
    jsonBytes += qint64(data.size());
    data.clear();
    // BundleArchive refuses a data.json above this limit, so the export fails here instead.
    // jsonBytes counts all spills so far, not just this buffer.
    if (jsonBytes > BundleLimits::kMaxDataJsonBytes)
        throw AppError(QStringLiteral("The shop's data is larger than a bundle can carry (%1 MB at most).")
                           .arg(BundleLimits::kMaxDataJsonBytes >> 20));
}

void ExportRun::report(qint64 done)
{
    control->setProgress(done, kProgressTotal);
    control->throwIfCancelled();
}

void ExportRun::rowDone()
{
    // Reports on rows 4096, 8192 and so on, which keeps the cost per row low. The multiplication
    // comes first because 4096 / 8192 in whole numbers would be 0; this way row 4096 of 8192 gives
    // half of kProgressScanned. rowsTotal must be set before the scan.
    if ((++rowsDone & 4095) == 0)
        report(rowsDone * kProgressScanned / rowsTotal);
}

void ExportRun::addEntry(const QString& name, const char* bytes, qint64 size, bool owned, int level)
{
    zip_source_t* src = zip_source_buffer(za, bytes, zip_uint64_t(size), owned ? 1 : 0);
    // Owned bytes must come from malloc, since libzip releases them with free(). When no source
    // was made, nothing has taken them over, so they are freed here before addSource() throws on
    // the null.
    if (!src && owned)
        std::free(const_cast<char*>(bytes));
    addSource(name, src, level);
}

void ExportRun::addFile(const QString& name, const QString& path, qint64 size, int level)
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

void ExportRun::addSource(const QString& name, zip_source_t* src, int level)
{
    if (!src)
        throw AppError(QStringLiteral("Cannot build the bundle: %1").arg(QString::fromUtf8(zip_strerror(za))));
    const QByteArray utf8 = name.toUtf8();
    // The archive owns src once this succeeds; on failure it still has to be freed here. Without
    // an overwrite flag, a name already present is refused.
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

// Gives nullopt for a blank path or a missing or unreadable file, which appendPicture() writes as
// null. Otherwise the entry name is the media prefix, the sanitized base and the extension as
// spelled in the path, or ".png" when it has none.
std::optional<QString> ExportRun::packMediaFile(const QString& rawPath, const QString& base)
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
    // A name packed earlier is just returned, as the archive would refuse it a second time. The
    // file is opened here because addFile() leaves the reading to the archive's close, too late to
    // count it as missing.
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

void ExportRun::appendText(sqlite3_stmt* stmt, int c)
{
    appendJsonString(data, reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                     std::size_t(sqlite3_column_bytes(stmt, c)));
}

void ExportRun::appendColumn(sqlite3_stmt* stmt, int c)
{
    // The stored value decides, not the declared column type: the integer 5 is written as a number
    // and the text "5" as a string, even within one column.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: appendJsonInt(data, sqlite3_column_int64(stmt, c)); break;
    case SQLITE_FLOAT: appendJsonDouble(data, sqlite3_column_double(stmt, c)); break;
    case SQLITE_NULL: data.append("null"); break;
    default: appendText(stmt, c); break; // text, and a blob read as text
    }
}

// Writes comma-separated objects without surrounding brackets and returns how many. `optional`
// forgives a statement that cannot be prepared, as for a missing table, and yields 0; an error
// while stepping is thrown either way.
qint64 ExportRun::writeRows(sqlite3* h, const BundleTable& t, bool optional)
{
    ReadStatement stmt(h, selectAll(t));
    if (!stmt.get()) {
        if (optional)
            return 0;
        readFailed(h);
    }
    const bool products = t.name == kTables[Products].name;
    std::vector<std::string> keys;
    // The first key carries the opening brace and later ones a comma: columns id and name give
    // {"id": and ,"name":. They are built once because they repeat for each row.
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
            // Column 7 of the products table holds a path on this device; the bundle gets the
            // picture's name in the archive instead.
            if (products && c == 7)
                appendPicture(stmt.get());
            else
                appendColumn(stmt.get(), c);
        }
        data.push_back('}');
        // Checked after a whole row, so the buffer can pass kSpillBytes by the length of that row.
        if (data.size() >= kSpillBytes)
            spill();
        rowDone();
    }
    return rows;
}

void ExportRun::appendPicture(sqlite3_stmt* stmt)
{
    if (sqlite3_column_type(stmt, 7) == SQLITE_NULL) {
        data.append("null");
        return;
    }
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 7)),
                                           sqlite3_column_bytes(stmt, 7));
    // A product without a code is named by its id. The prefix is added again below, so id 12 gives
    // the base "prod_prod_12" and code "A1" gives "prod_A1".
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

void ExportRun::appendSettings(std::string_view key, const OrderedMap& map)
{
    // Starts with a comma, so another member must already stand in the object. `key` is written
    // unescaped.
    data.append(",\"").append(key).append("\":{");
    for (qsizetype i = 0; i < map.size(); ++i) {
        if (i)
            data.push_back(',');
        const QByteArray k = map.keys().at(i).toUtf8();
        appendJsonString(data, k.constData(), std::size_t(k.size()));
        data.push_back(':');
        const QVariant& v = map.values().at(i);
        // Whole numbers stay numbers; other types go through toString(), so true becomes the
        // string "true" and 1.5 the string "1.5".
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            appendJsonInt(data, v.toLongLong());
        } else {
            const QByteArray s = v.toString().toUtf8();
            appendJsonString(data, s.constData(), std::size_t(s.size()));
        }
    }
    data.push_back('}');
}


// Maps libzip's 0 to 1 onto the part after the scan: 0.5 lands halfway between kProgressScanned
// and kProgressTotal. It does not use report(), whose exception would have to pass through
// libzip's C frames; cancelling is left to cancelThunk().
void progressThunk(zip_t*, double fraction, void* state)
{
    auto* run = static_cast<ExportRun*>(state);
    run->control->setProgress(kProgressScanned + qint64(fraction * double(kProgressTotal - kProgressScanned)),
                              kProgressTotal);
}

// A non-zero answer makes libzip abandon the close and report it as cancelled.
int cancelThunk(zip_t*, void* state)
{
    return static_cast<ExportRun*>(state)->control->isCancelled() ? 1 : 0;
}

// Returns an open archive that the caller must close or discard. Content of an existing file is
// dropped, and the new content is written when the archive is closed.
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
    // zip_open() gives just a number, so it is turned into an error object for the message both
    // platforms share below.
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
} // namespace tavrin::bundle
