#pragma once

#include "features/data_transfer/models/export_bundle_result.h"
#include "features/data_transfer/models/merge_import_result.h"
#include "features/data_transfer/models/transfer_manifest.h"
#include "features/data_transfer/models/transfer_scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavrin {

class SqliteDatabase;
class TaskControl;

// Writes, inspects and merges transfer bundles (.tvrn: a zip of pictures, manifest.json and
// data.json). Plain synchronous operations: screens run them through async::task.
//
// The forms taking a TaskControl report progress (export in thousandths, merge in bytes read)
// and stop at the next step once it is cancelled, throwing CancelledError: an export then
// leaves no file, a merge rolls back whole and removes the pictures it staged.
class DataBundleService {
public:
    // The shared connection of DatabaseHelper and the media folder of getMediaDir().
    DataBundleService();
    // A given connection and media folder (tests, the admin tool's --db, the fuzz target).
    DataBundleService(SqliteDatabase& db, QString mediaDir);

    // The whole bundle in memory.
    ExportBundleResult exportBundle(TransferScope scope, bool includeSettings);
    ExportBundleResult exportBundle(TransferScope scope, bool includeSettings, TaskControl& control);
    // The same bundle written to `path` (replaced only once complete); returns its manifest.
    TransferManifest exportBundleToFile(const QString& path, TransferScope scope, bool includeSettings);
    TransferManifest exportBundleToFile(const QString& path, TransferScope scope, bool includeSettings,
                                        TaskControl& control);

    // The manifest of a bundle; data.json is checked to exist but not read.
    TransferManifest inspectBundle(const QByteArray& bytes);
    TransferManifest inspectBundleFile(const QString& path);

    // Applies a bundle to the database: pictures into the media folder, rows in one
    // transaction, then the settings blocks when `importSettings`.
    MergeImportResult mergeImportBundle(const QByteArray& bytes, bool importSettings);
    MergeImportResult mergeImportBundle(const QByteArray& bytes, bool importSettings, TaskControl& control);
    MergeImportResult mergeImportBundleFile(const QString& path, bool importSettings);
    MergeImportResult mergeImportBundleFile(const QString& path, bool importSettings, TaskControl& control);

    // Removes what killed exports, shares, receives and merges left behind: temporary bundles in
    // the program's own folder and staged pictures in the media folder (only those; a product's
    // picture is never touched). Run at start; returns how many files went.
    static int sweepLeftovers();

    // "media" in the "Tavrin" folder of the application-support directory, created if missing.
    static QString getMediaDir();

    // Every character outside [a-zA-Z0-9._-] becomes "_"; the length stays.
    static QString sanitizeFilename(const QString& name);
    // The host name + " (windows)", or "Tavrin (windows)" without one.
    static QString deviceLabel();
    // "tavrin_<full|catalog>_yyyyMMdd_HHmmss.tvrn".
    static QString bundleFileName(TransferScope scope, const QDateTime& at);
    // True when `name` may be written as a file directly inside the media folder: not empty,
    // not "." or "..", no separator, drive prefix, control or reserved character, not a
    // Windows device name, not ending in a dot or space, not over-long.
    static bool isSafeMediaFileName(const QString& name);

private:
    SqliteDatabase* m_db = nullptr;
    QString m_mediaDir;

    SqliteDatabase& db();
    QString mediaDir();
};

} // namespace tavrin
