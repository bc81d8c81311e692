#pragma once

#include "bundle_tables.h"

#include "core/database/row.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>
#include <zip.h>

namespace tavrin {

class TaskControl;

namespace bundle {

// The writing side of an export: data.json built from the tables a few MB at a time, the
// pictures the rows name, and the zip archive they all go into.

// The JSON text compresses well at the default deflate level.
constexpr int kJsonDeflateLevel = 6;
// Export progress runs in thousandths: reading the tables, then writing the archive.
constexpr qint64 kProgressTotal = 1000;
constexpr qint64 kProgressScanned = 600;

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

struct ExportRun {
    zip_t* za = nullptr;
    QSet<QString> mediaNames;
    // data.json as it is written: a few MB at a time go on to jsonFile, so a year's text
    // (hundreds of MB) is never held whole.
    std::string data;
    QFile jsonFile;
    qint64 jsonBytes = 0;
    static constexpr std::size_t kSpillBytes = std::size_t(4) << 20;

    void spill();
    TaskControl* control = nullptr;
    qint64 rowsTotal = 1;
    qint64 rowsDone = 0;

    void report(qint64 done);

    void rowDone();

    void addEntry(const QString& name, const char* bytes, qint64 size, bool owned, int level);

    // A picture is read from its file while the archive is written, never held in memory.
    void addFile(const QString& name, const QString& path, qint64 size, int level);

    void addSource(const QString& name, zip_source_t* src, int level);

    // The entry name of a picture file, adding the file under that name the first time.
    std::optional<QString> packMediaFile(const QString& rawPath, const QString& base);

    void appendText(sqlite3_stmt* stmt, int c);

    void appendColumn(sqlite3_stmt* stmt, int c);

    // One table's rows, in ascending id, as objects of every column. Returns the row count.
    qint64 writeRows(sqlite3* h, const BundleTable& t, bool optional);

    // A product's "image_path": its media entry name, or null without a picture file.
    void appendPicture(sqlite3_stmt* stmt);

    void appendSettings(std::string_view key, const OrderedMap& map);
};

// libzip's progress and cancel callbacks for a run's archive while it is written on close.
void progressThunk(zip_t*, double fraction, void* state);
int cancelThunk(zip_t*, void* state);
// A new archive at `path`, replacing what is there once it is closed.
zip_t* createArchive(const QString& path);

} // namespace bundle

} // namespace tavrin
