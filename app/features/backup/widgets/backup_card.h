#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

class ErrorBox;
struct MergeImportResult;
struct TransferManifest;

// The backup block of the settings: where backups go, how the last one went, "Back Up Now" and
// "Restore from Backup...". Follows BackupRunner, so a backup that ends while it is shown
// updates it.
class BackupCard : public QFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Automatic Backups");
    static inline const QString kAutomaticCheck =
        QStringLiteral("Back up automatically after each shift close and once a day");
    static inline const QString kLine = QStringLiteral(
        "A verified backup of all products, sales and settings is written after every shift close and at the "
        "first start of each day. The newest 14 daily and 8 weekly backups are kept.");
    static inline const QString kFolderField = QStringLiteral("Backup Folder");
    static inline const QString kChooseFolder = QStringLiteral("Choose Folder...");
    static inline const QString kDefaultFolder = QStringLiteral("Use Default");
    static inline const QString kBackUpNow = QStringLiteral("Back Up Now");
    static inline const QString kRestore = QStringLiteral("Restore from Backup...");
    static inline const QString kLastBackup = QStringLiteral("Last backup: %1, %2, verified");
    static inline const QString kNoBackupYet = QStringLiteral("Last backup: none yet");
    static inline const QString kLastFailed = QStringLiteral("The last backup failed (%1): %2");
    static inline const QString kRunning = QStringLiteral("Backing up...");
    static inline const QString kBackedUp = QStringLiteral("Backup written and verified.");
    static inline const QString kPickFolderTitle = QStringLiteral("Choose the Backup Folder");
    static inline const QString kPickBackupTitle = QStringLiteral("Choose a Backup");
    static inline const QString kBackupFilter = QStringLiteral("Tavrin backups (*.tvrn)");
    static inline const QString kRestoreTitle = QStringLiteral("Restore from Backup");
    static inline const QString kRestoreQuestion = QStringLiteral(
        "Merge the backup of %1 from %2 into this device?\n\n"
        "Products: %3 added, %4 updated\nPartners: %5 added, %6 updated\nProfit sharing rules: %7 added, %8 updated\n"
        "Shifts: %9 added\nSales: %10 added, %11 already on this device\n\n"
        "Nothing is deleted.");
    static inline const QString kRestoreSettings =
        QStringLiteral(" The store and QR settings are replaced by the backup's.");
    static inline const QString kRestoreConfirm = QStringLiteral("Restore");
    static inline const QString kRestored = QStringLiteral("Backup restored: %1 products and %2 sales added.");
    static inline const QString kChecking = QStringLiteral("Reading the backup...");

    explicit BackupCard(QWidget* parent = nullptr);

    void backUpNow();
    // Asks for a backup file, shows what it would add and update, and merges it once confirmed.
    void restore();
    // The same for a given file (the chooser's answer; tests).
    void restoreFrom(const QString& path);
    // Uses `folder` for the next backups (empty: the default folder).
    void setFolder(const QString& folder);

    QString statusText() const;
    bool isRestoring() const { return m_restoring; }

Q_SIGNALS:
    // A restore was merged (the screens showing data should reload).
    void restored();

private:
    void refresh();
    void setRestoring(bool restoring);

    bool m_restoring = false;
    QLabel* m_status = nullptr;
    ErrorBox* m_error = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_backUp = nullptr;
    QPushButton* m_restore = nullptr;
};

} // namespace tavrin
