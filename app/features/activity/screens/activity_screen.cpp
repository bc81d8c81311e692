/*
 * Shows the audit log as a filtered table with CSV export. The constructor builds the widgets and
 * starts the first load; later each filter change calls reload, which captures the filter, hands
 * the query to the database lane and fills the table, the count, the error box and the filter
 * choices from the result. Opening a row fetches its entry again by id, and export works from the
 * filter and the database, not from the rows in the table. Two flags keep refilling from causing
 * reloads and a second click from opening a second dialog.
 */
#include "activity_screen.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/error_box.h"
#include "core/widgets/snack_bar.h"
#include "features/activity/services/activity_rows.h"
#include "features/activity/widgets/activity_details_dialog.h"
#include "features/activity/widgets/activity_model.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

constexpr int kRowHeight = 36;
constexpr int kDefaultDays = 30;

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    KervoTheme::setRole(label, QStringLiteral("fieldLabel"));
    return label;
}

} // namespace

ActivityScreen::ActivityScreen(QWidget* parent) : QWidget(parent), m_model(new ActivityModel(this))
{
    setObjectName(QStringLiteral("activityScreen"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("page"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);
    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("activityTitle"));
    KervoTheme::setRole(title, QStringLiteral("sectionTitle"));
    root->addWidget(title);
    m_error = new ErrorBox(this);
    m_error->setObjectName(QStringLiteral("activityError"));
    root->addWidget(m_error);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    // The range starts 30 days back: on the 31st of a month it starts on the 1st.
    const QDate today = tavrin::now().date();
    m_from = new QDateEdit(today.addDays(-kDefaultDays), this);
    m_from->setObjectName(QStringLiteral("activityFrom"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("activityTo"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumHeight(38);
    }
    m_person = new QComboBox(this);
    m_person->setObjectName(QStringLiteral("activityPerson"));
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("activityAction"));
    for (QComboBox* c : {m_person, m_action}) {
        c->setMinimumHeight(38);
        // The width follows 12 characters, not the longest entry, so a long name cannot stretch
        // the filter row.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    // This entry must stay at index 0: a refill removes only what comes after it and falls back on
    // it when the earlier choice is gone.
    m_person->addItem(kEveryone, QString());
    m_action->addItem(kEveryAction, QString());
    m_export = new QPushButton(kExport, this);
    m_export->setObjectName(QStringLiteral("activityExport"));
    m_export->setMinimumHeight(38);
    KervoTheme::makeOutlined(m_export);
    filters->addWidget(caption(kFrom, this));
    filters->addWidget(m_from);
    filters->addWidget(caption(kTo, this));
    filters->addWidget(m_to);
    filters->addWidget(m_person, 1);
    filters->addWidget(m_action, 1);
    filters->addWidget(m_export);
    root->addLayout(filters);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("activityCount"));
    KervoTheme::setRole(m_count, QStringLiteral("caption"));
    root->addWidget(m_count);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("activityTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->verticalHeader()->hide();
    // One fixed height for every row: the view never measures rows it does not show.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ActivityModel::Time, 160);
    m_table->setColumnWidth(ActivityModel::Person, 140);
    m_table->setColumnWidth(ActivityModel::ApprovedBy, 140);
    m_table->setColumnWidth(ActivityModel::Action, 190);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    root->addWidget(m_table, 1);

    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    // Connected only after the dates and first entries are set, so building the screen triggers no
    // load besides the one at the end of the constructor.
    for (QDateEdit* d : {m_from, m_to})
        connect(d, &QDateEdit::dateChanged, this, &ActivityScreen::reload);
    for (QComboBox* c : {m_person, m_action})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            // Refilling a box changes its index too; without this check a finished load could
            // start the next one.
            if (!m_filling)
                reload();
        });
    connect(m_export, &QPushButton::clicked, this, &ActivityScreen::exportCsv);
    reload();
}

// Reads the data of the chosen entries, not their text, because the action box displays labels
// that differ from the stored values.
AuditFilter ActivityScreen::filter() const
{
    AuditFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.person = m_person->currentData().toString();
    f.action = m_action->currentData().toString();
    return f;
}

void ActivityScreen::reload()
{
    m_loading = true;
    const AuditFilter f = filter();
    // The filter is copied into the task, so the database lane never has to touch the widgets.
    async::latest(Lane::Database, this, QStringLiteral("activity"),
        [f] { return ActivityRows::load(DatabaseHelper::instance().database(), f); },
        [this](ActivityPage page) {
            m_loading = false;
            // The size must be read before the next line moves the rows out of the page.
            m_count->setText(kRowCount.arg(page.rows.size()));
            m_model->setRows(std::move(page.rows));
            // A broken chain still shows its rows, with the message above them; an intact one
            // clears any earlier error.
            m_error->setMessage(page.chain.ok ? QString() : kBroken + kBrokenAt.arg(page.chain.firstBrokenId));
            // Refill the choices, keeping what is chosen.
            m_filling = true;
            // The choice is read first, since removing entries changes the current one. If its
            // value is still in the new list it is selected again at its new index; if not,
            // findData returns -1 and max turns that into 0, the first entry.
            auto refill = [](QComboBox* box, const QStringList& values, auto label) {
                const QString chosen = box->currentData().toString();
                while (box->count() > 1)
                    box->removeItem(1);
                for (const QString& v : values)
                    box->addItem(label(v), v);
                box->setCurrentIndex(std::max(0, box->findData(chosen)));
            };
            refill(m_person, page.people, [](const QString& v) { return v; });
            refill(m_action, page.actions, [](const QString& v) { return ActivityModel::actionLabel(v); });
            m_filling = false;
        },
        [this](const QString& error) {
            m_loading = false;
            // The table, the count and the choices keep the results of the last successful load.
            m_error->setMessage(kLoadFailed + error);
        });
}

void ActivityScreen::openRow(int row)
{
    // A double click is two clicks: one row opens once.
    if (row < 0 || row >= m_model->rowCount() || m_opening || findChild<ActivityDetailsDialog*>())
        return;
    // Covers the time until the entry arrives. From then on the dialog, found as a child of the
    // screen, blocks a second one.
    m_opening = true;
    // The id is taken now because a reload may replace the rows before the entry arrives, and the
    // row number could then mean another entry.
    const qint64 id = m_model->rowAt(row).id;
    // The screen may be destroyed while the query runs, so each callback checks this pointer
    // before using it.
    QPointer<ActivityScreen> self(this);
    async::run(Lane::Database, this, [id] { return AuditLog::byId(DatabaseHelper::instance().database(), id); },
        [self](std::optional<AuditEntry> entry) {
            if (!self)
                return;
            self->m_opening = false;
            // An id without an entry opens nothing and shows no message.
            if (!entry)
                return;
            auto* dialog = new ActivityDetailsDialog(*entry, self);
            // Deleting the dialog on close also ends the findChild match in the check above, so
            // that another row can be opened.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->m_opening = false;
            self->m_error->setMessage(kLoadFailed + error);
        });
}

void ActivityScreen::exportCsv()
{
    const std::optional<QString> path = plugins().filePicker().saveFile(
        this, kExportTitle, QStringLiteral("tavrin_activity_%1.csv").arg(tavrin::now().toString(QStringLiteral("yyyyMMdd"))),
        kCsvFilter);
    // Without a path the export ends here, before the button is disabled.
    if (!path)
        return;
    // Taken after the file dialog returns, so the export uses the filter as it stands then.
    const AuditFilter f = filter();
    const QString target = *path;
    // Prevents a second export while this one runs; both callbacks must enable the button again.
    m_export->setEnabled(false);
    QPointer<ActivityScreen> self(this);
    async::run(Lane::Database, this,
        [f, target] { return ActivityRows::exportCsv(DatabaseHelper::instance().database(), f, target); },
        [self](qint64 rows) {
            if (!self)
                return;
            self->m_export->setEnabled(true);
            SnackBar::show(self, kExported.arg(rows));
        },
        [self](const QString& error) {
            if (!self)
                return;
            self->m_export->setEnabled(true);
            SnackBar::show(self, kExportFailed + error, SnackBar::Kind::Error);
        });
}

} // namespace tavrin
