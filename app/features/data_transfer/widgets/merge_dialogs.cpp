/*
 * Two window-modal dialogs frame a merge: the first shows what a bundle holds and asks for
 * consent, the second lists the resulting counts. Each has a static opener that allocates the
 * dialog, marks it for deletion on close and returns without blocking. The confirmation travels
 * from the buttons through accept() or reject() to the finished signal, whose handler reads
 * answer() and passes it to the caller. Both lay out their label and value pairs through the same
 * row box, and copy what they show into widgets while being constructed.
 */
#include "merge_dialogs.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "features/data_transfer/models/merge_summary.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Device names and sources arrive from outside, so the format is fixed to plain text; a label left
// on automatic detection would render something like "<b>x</b>" as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// Label/value rows in a light box; the value labels are named "<prefix><index>".
QFrame* rowBox(const QList<QPair<QString, QString>>& rows, const QString& prefix, QWidget* parent)
{
    auto* box = DialogParts::box(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = DialogParts::label(rows[i].first, QStringLiteral("caption"), box);
        name->setTextFormat(Qt::PlainText);
        grid->addWidget(name, i, 0);
        // The suffix is the row index, so with the prefix "manifestValue" the second row, Device,
        // is named "manifestValue1". Reordering rows therefore renames their labels.
        auto* value = plainLabel(rows[i].second, box, prefix + QString::number(i));
        value->setWordWrap(true);
        KervoTheme::setRole(value, QStringLiteral("semibold"));
        grid->addWidget(value, i, 1);
    }
    // Spare width goes to the value column, so long values wrap in the room that is left while
    // captions stay narrow.
    grid->setColumnStretch(1, 1);
    return box;
}

} // namespace

MergeConfirmDialog::MergeConfirmDialog(const TransferManifest& manifest, const QString& source, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Info, .closable = false},
                  {.header = {22, 18, 22, 0}, .headerSpacing = 10, .body = {22, 12, 22, 0}, .footer = {22, 12, 22, 18},
                   .footerSpacing = 12},
                  parent),
      m_includesSettings(manifest.includesSettings)
{
    setObjectName(QStringLiteral("mergeConfirmDialog"));
    setMinimumWidth(420);
    setMaximumWidth(520);
    QVBoxLayout* root = body();
    auto* intro = plainLabel(kIntro, this, QStringLiteral("introLabel"));
    intro->setWordWrap(true);
    root->addWidget(intro);

    // One test decides both the scope text and whether the shift and sales chips appear, so the
    // two can't disagree.
    const bool full = manifest.scope == TransferScope::full;
    // The C locale keeps month names in English whatever the system language is, matching the
    // fixed English captions.
    const QString exported = QLocale::c().toString(manifest.exportedAt, kDateFormat);  // "AP": upper-case AM/PM
    root->addWidget(rowBox({{QStringLiteral("Source"), source},
                            {QStringLiteral("Device"), manifest.sourceDevice},
                            {QStringLiteral("Exported"), exported},
                            {QStringLiteral("Scope"), full ? kFullScope : kCatalogScope}},
                           QStringLiteral("manifestValue"), this));

    QList<QPair<QString, qint64>> counts = {{QStringLiteral("Products"), manifest.products},
                                            {QStringLiteral("Partners"), manifest.partners},
                                            {QStringLiteral("Rules"), manifest.rules}};
    // Shifts and Sales go in before Images, which stays last in both scopes. A full bundle gives
    // six chips, any other scope four.
    if (full)
        counts += {{QStringLiteral("Shifts"), manifest.shifts}, {QStringLiteral("Sales"), manifest.sales}};
    counts += {QStringLiteral("Images"), manifest.media};
    auto* chips = new QGridLayout();
    chips->setSpacing(8);
    for (int i = 0; i < counts.size(); ++i) {
        auto* chip = plainLabel(counts[i].first + QStringLiteral(": ") + QString::number(counts[i].second), this,
                                QStringLiteral("countChip%1").arg(i));
        chip->setAlignment(Qt::AlignCenter);
        KervoTheme::setRole(chip, QStringLiteral("countChip"));
        // Three chips to a row: index 4 lands in row 1, column 1. With four chips, Images (index
        // 3) stands alone at the start of the second row.
        chips->addWidget(chip, i / 3, i % 3);
    }
    root->addLayout(chips);

    if (m_includesSettings) {
        // A check box takes a single "&" as a shortcut marker, so it is doubled here and the
        // constant can stay readable text.
        m_settings = new QCheckBox(QString(kSettingsBox).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        m_settings->setObjectName(QStringLiteral("importSettingsCheck"));
        // The box starts ticked, so accepting without touching it merges the settings too.
        m_settings->setChecked(true);
        root->addWidget(m_settings);
    }

    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    auto* merge = addAction(kMerge, QStringLiteral("mergeButton"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(merge, &QPushButton::clicked, this, &QDialog::accept);
}

// Meaningful once the dialog has finished. An empty optional means "do not merge", while a
// contained false means "merge, but leave the settings alone", so callers must test for a value
// before reading the bool.
std::optional<bool> MergeConfirmDialog::answer() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    // Without settings in the bundle the check box was never created; the pointer test keeps that
    // case at false.
    return m_includesSettings && m_settings && m_settings->isChecked();
}

MergeConfirmDialog* MergeConfirmDialog::ask(QWidget* parent, const TransferManifest& manifest, const QString& source,
                                            std::function<void(std::optional<bool>)> answer)
{
    auto* dialog = new MergeConfirmDialog(manifest, source, parent);
    // The returned pointer is valid only until the dialog closes and the event loop deletes it; a
    // caller that keeps it longer needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred to the event loop, so the dialog is still alive when finished
    // arrives and its result can be read. An empty callback is skipped.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)] {
        if (answer)
            answer(dialog->answer());
    });
    dialog->open();
    return dialog;
}

// Static, so the displayed rows can be had from a result without building a dialog.
QList<QPair<QString, QString>> MergeSummaryDialog::rows(const MergeImportResult& result)
{
    return mergeSummaryRows(result);
}

MergeSummaryDialog::MergeSummaryDialog(const MergeImportResult& result, QWidget* parent)
    : KervoDialog({.title = kTitle,
                   .icon = KervoIcon::Check,
                   .iconColor = KervoColors::success,
                   .tileColor = KervoColors::successBackground,
                   .closable = false},
                  {.header = {22, 18, 22, 0}, .headerSpacing = 10, .body = {22, 14, 22, 0}, .footer = {22, 14, 22, 18},
                   .footerSpacing = 14},
                  parent)
{
    setObjectName(QStringLiteral("mergeSummaryDialog"));
    setMinimumWidth(380);
    body()->addWidget(rowBox(rows(result), QStringLiteral("summaryValue"), this));
    auto* done = addAction(kDone, QStringLiteral("doneButton"), ActionRole::Primary);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// Nothing is reported back. The result is read during construction only, so it need not outlive
// this call.
MergeSummaryDialog* MergeSummaryDialog::present(QWidget* parent, const MergeImportResult& result)
{
    auto* dialog = new MergeSummaryDialog(result, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tavrin
