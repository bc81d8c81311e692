/*
 * Builds the backup block of the settings and keeps it in step with BackupRunner, whose signals
 * lead to refresh(). A restore goes from the file chooser to restoreFrom(), which reads the bundle
 * and previews the merge on the file lane, shows the counts in a question, and merges on the
 * database lane only after a yes. m_restoring stays set through all of these steps, and refresh()
 * is the one place that turns it and the runner's state into enabled or disabled buttons.
 */
#include "backup_card.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_box.h"
#include "core/widgets/snack_bar.h"
#include "features/backup/services/backup_runner.h"
#include "features/backup/services/backup_service.h"
#include "features/backup/services/backup_settings.h"
#include "features/data_transfer/services/data_bundle_service.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    KervoTheme::setRole(l, role);
    return l;
}

QString when(const QDateTime& at)
{
    return QLocale().toString(at, QStringLiteral("MMM d, yyyy h:mm AP"));
}

// What the reading step hands to the question: its text needs both the manifest and the counts, so
// they travel as one value.
struct RestorePlan {
    TransferManifest manifest;
    MergeImportResult counts;
};

} // namespace

BackupCard::BackupCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("backupCard"));
    KervoTheme::makeCard(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);
    v->addWidget(roleLabel(kTitle, QStringLiteral("sectionTitle"), this));
    v->addWidget(roleLabel(kLine, QStringLiteral("subtitle"), this));
    auto* automatic = new QCheckBox(kAutomaticCheck, this);
    automatic->setObjectName(QStringLiteral("automaticBackupCheck"));
    // Set before toggled is connected, so showing the stored choice neither saves it again nor
    // requests a backup.
    automatic->setChecked(BackupSettings::automatic());
    connect(automatic, &QCheckBox::toggled, this, [](bool on) {
        BackupSettings::setAutomatic(on);
        // Turned on: the day's first backup is due now; the gate's warning follows the switch.
        BackupRunner::instance().request(BackupService::Trigger::Start);
        BackupRunner::instance().reload();
    });
    v->addWidget(automatic);

    m_status = roleLabel(QString(), QStringLiteral("fieldLabel"), this);
    m_status->setObjectName(QStringLiteral("backupStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_status);
    m_error = new ErrorBox(this);
    m_error->setObjectName(QStringLiteral("backupError"));
    v->addWidget(m_error);

    v->addWidget(roleLabel(kFolderField, QStringLiteral("fieldLabel"), this));
    auto* folderRow = new QHBoxLayout();
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("backupFolder"));
    // Read-only, so the folder changes only through the two buttons beside it, and the text shown
    // comes from the store.
    m_folder->setReadOnly(true);
    folderRow->addWidget(m_folder, 1);
    auto* choose = new QPushButton(kChooseFolder, this);
    choose->setObjectName(QStringLiteral("chooseBackupFolderButton"));
    KervoTheme::makeOutlined(choose);
    folderRow->addWidget(choose);
    auto* useDefault = new QPushButton(kDefaultFolder, this);
    useDefault->setObjectName(QStringLiteral("defaultBackupFolderButton"));
    KervoTheme::makeTextButton(useDefault);
    folderRow->addWidget(useDefault);
    v->addLayout(folderRow);

    auto* buttons = new QHBoxLayout();
    m_backUp = new QPushButton(kBackUpNow, this);
    m_backUp->setObjectName(QStringLiteral("backUpNowButton"));
    KervoTheme::makeOutlined(m_backUp);
    m_restore = new QPushButton(kRestore, this);
    m_restore->setObjectName(QStringLiteral("restoreBackupButton"));
    KervoTheme::makeOutlined(m_restore);
    buttons->addWidget(m_backUp);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    v->addLayout(buttons);

    connect(m_backUp, &QPushButton::clicked, this, &BackupCard::backUpNow);
    connect(m_restore, &QPushButton::clicked, this, &BackupCard::restore);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, kPickFolderTitle, m_folder->text());
        // An empty answer means the chooser was cancelled. It must not be passed on, because
        // setFolder() takes an empty path as a return to the default folder.
        if (!dir.isEmpty())
            setFolder(dir);
    });
    connect(useDefault, &QPushButton::clicked, this, [this] { setFolder(QString()); });

    BackupRunner& runner = BackupRunner::instance();
    connect(&runner, &BackupRunner::statusChanged, this, &BackupCard::refresh);
    connect(&runner, &BackupRunner::runningChanged, this, &BackupCard::refresh);
    // Shows what the runner already holds, so the card is not blank until a signal comes. The
    // connections above are made before reload(), so a change it reports reaches refresh().
    refresh();
    runner.reload();
    async::run(
        Lane::Files, this, [] { return BackupSettings::folder(); },
        [this](const QString& folder) { m_folder->setText(QDir::toNativeSeparators(folder)); },
        [this](const QString& message) { m_error->setMessage(message); });
}

QString BackupCard::statusText() const
{
    return m_status->text();
}

// Redraws the status line, the error box and the buttons from the runner's current state. It
// replaces whatever text was there, so a caller with a message of its own must set it after this
// has run.
void BackupCard::refresh()
{
    const BackupRunner& runner = BackupRunner::instance();
    const BackupStatus& s = runner.status();
    if (runner.isRunning()) {
        m_status->setText(kRunning);
    } else if (s.lastVerifiedAt.isValid()) {
        m_status->setText(kLastBackup.arg(when(s.lastVerifiedAt), QLocale().formattedDataSize(s.lastVerifiedSize)));
    } else {
        m_status->setText(kNoBackupYet);
    }
    // A failure can stand beside the line about an older verified backup, since the two are stored
    // separately; it is hidden while a new attempt runs. Both values go into one arg() call, so a
    // "%1" inside the error text is not taken for a placeholder.
    if (!runner.isRunning() && !s.lastError.isEmpty() && s.lastAttemptAt.isValid())
        m_error->setMessage(kLastFailed.arg(when(s.lastAttemptAt), s.lastError));
    else
        m_error->clear();
    // Either kind of work blocks both buttons, so a runner signal that arrives during a restore
    // does not enable them again.
    m_backUp->setEnabled(!runner.isRunning() && !m_restoring);
    m_restore->setEnabled(!runner.isRunning() && !m_restoring);
}

void BackupCard::backUpNow()
{
    BackupRunner::instance().request(BackupService::Trigger::Manual);
}

void BackupCard::setFolder(const QString& folder)
{
    async::run(
        Lane::Files, this,
        [folder] {
            // Saved and read back in the same job, so the field shows the path as stored: cleaned,
            // or the default one when `folder` was empty.
            BackupSettings::setFolder(folder);
            return BackupSettings::folder();
        },
        [this](const QString& chosen) {
            m_folder->setText(QDir::toNativeSeparators(chosen));
            m_error->clear();
        },
        [this](const QString& message) { m_error->setMessage(message); });
}

void BackupCard::setRestoring(bool restoring)
{
    m_restoring = restoring;
    if (restoring)
        m_status->setText(kChecking);
    refresh();
    // refresh() has just written the runner's status into this label, so the text for reading has
    // to be set after it.
    if (restoring)
        m_status->setText(kChecking);
}

void BackupCard::restore()
{
    // No path means the chooser was cancelled; the card is then left as it was, since the
    // restoring state begins only in restoreFrom().
    const auto path = plugins().filePicker().openFile(this, kPickBackupTitle, kBackupFilter);
    if (path)
        restoreFrom(*path);
}

// Each way out below (a no, a finished merge, an error in either job) has to call
// setRestoring(false), or both buttons stay disabled.
void BackupCard::restoreFrom(const QString& path)
{
    setRestoring(true);
    m_error->clear();
    async::run(
        Lane::Files, this,
        [path] {
            // This part runs off the user interface's lane, so it captures only a copy of the path
            // and touches no widget.
            RestorePlan plan;
            plan.manifest = DataBundleService().inspectBundleFile(path);
            plan.counts = BackupService::previewMerge(DatabaseHelper::instance().database(), path);
            return plan;
        },
        [this, path](const RestorePlan& plan) {
            const MergeImportResult& c = plan.counts;
            // The first arg() fills %1 and %2 together; each later one fills the lowest
            // placeholder left, so the order of the calls must follow the numbering: productsAdded
            // goes to %3, salesAdded to %10 and salesSkipped to %11.
            QString text = kRestoreQuestion.arg(plan.manifest.sourceDevice, when(plan.manifest.exportedAt))
                                     .arg(c.productsAdded)
                                     .arg(c.productsUpdated)
                                     .arg(c.partnersAdded)
                                     .arg(c.partnersUpdated)
                                     .arg(c.rulesAdded)
                                     .arg(c.rulesUpdated)
                                     .arg(c.shiftsAdded)
                                     .arg(c.salesAdded)
                                     .arg(c.salesSkipped)
                                 + (plan.manifest.includesSettings ? kRestoreSettings : QString());
            // Copied out of `plan`, which is only a reference here, so that the dialog's callback
            // does not depend on how long the plan lives.
            const bool settings = plan.manifest.includesSettings;
            ConfirmDialog::ask(this, {.title = kRestoreTitle, .text = text, .confirmText = kRestoreConfirm},
                               [this, path, settings](bool yes) {
                                   if (!yes) {
                                       setRestoring(false);
                                       return;
                                   }
                                   async::run(
                                       Lane::Database, this,
                                       [path, settings] {
                                           // Reads the file again from its path: the preview
                                           // supplied only the numbers for the question, and the
                                           // message afterwards uses the counts this merge
                                           // returns.
                                           return DataBundleService().mergeImportBundleFile(path, settings);
                                       },
                                       [this](const MergeImportResult& r) {
                                           setRestoring(false);
                                           SnackBar::show(this, kRestored.arg(r.productsAdded).arg(r.salesAdded),
                                                          SnackBar::Kind::Info);
                                           // Emitted last, so a receiver already finds
                                           // isRestoring() false.
                                           Q_EMIT restored();
                                       },
                                       [this](const QString& message) {
                                           setRestoring(false);
                                           m_error->setMessage(message);
                                       });
                               });
        },
        [this](const QString& message) {
            // This comes before the message because it runs refresh(), which clears or replaces
            // the text of the error box.
            setRestoring(false);
            m_error->setMessage(message);
        });
}

} // namespace tavrin
