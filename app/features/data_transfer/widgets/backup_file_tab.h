/*
 * Declares the backup tab, its texts and the small state one export needs. The tab keeps track of
 * its own export only; the state of an import lives in the importer, which is wired to a button in
 * the constructor and not stored.
 */
#pragma once

#include <QWidget>

namespace tavrin {

class BundleFileImporter;
class BusyTextButton;
class TransferPage;

// "Backup File (.tvrn)": exports a bundle in the chosen scope to a file the user names, and
// imports one through the page's importer.
class BackupFileTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString kExportTitle = QStringLiteral("Export Offline Backup (.tvrn)");
    static inline const QString kExportNote = QStringLiteral(
        "Creates a single portable .tvrn archive containing your database records, settings, and product images. "
        "Copy it via USB, SD card, or flash drive.");
    static inline const QString kExportButton = QStringLiteral("Export .tvrn File");
    static inline const QString kExporting = QStringLiteral("Exporting...");
    static inline const QString kImportTitle = QStringLiteral("Import Offline Backup (.tvrn) \u2014 Merge Mode");
    static inline const QString kImportNote = QStringLiteral(
        "Select a .tvrn file from another device. New records are added and matching products/partners are updated "
        "without erasing existing data.");
    static inline const QString kImportButton = QStringLiteral("Import .tvrn File");
    static inline const QString kSaveTitle = QStringLiteral("Save Tavrin Offline Backup");
    static inline const QString kSaveFilter = QStringLiteral("Tavrin Backup (*.tvrn)");
    static inline const QString kExportFailedPrefix = QStringLiteral("Export failed: ");
    static inline const QString kBackupSavedPrefix = QStringLiteral("Backup saved to:\n");
    static inline const QString kCouldNotWrite = QStringLiteral("Could not write %1");
    // The dot is part of the value, because withBundleExtension() appends it to the path as it
    // stands.
    static inline const QString kBundleExtension = QStringLiteral(".tvrn");
    static constexpr int kCardMaxWidth = 720;

    // Both pointers must be valid: the importer is connected at once, and the page is called later
    // without a null check.
    BackupFileTab(TransferPage* page, BundleFileImporter* importer, QWidget* parent);

    // The chosen save path with ".tvrn" added unless it already ends so (any case).
    static QString withBundleExtension(const QString& path);

private:
    void exportBackup();
    // Takes over the temporary file, so the caller must not use or delete it afterwards.
    void saveAs(const QString& temp, const QString& suggestedName);
    void exportFinished();
    // Calls exportFinished() itself, so callers need not reset the button first.
    void exportFailed(const QString& error);

    TransferPage* m_page;
    bool m_exporting = false;
    BusyTextButton* m_exportButton = nullptr;
};

} // namespace tavrin
