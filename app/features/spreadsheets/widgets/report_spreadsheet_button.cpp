/*
 * Exports the period report from a button click. choose() asks for a file name, and exportTo()
 * picks the format from its suffix, then writes on the file lane while the button is disabled.
 * Success and failure both end by enabling the button and showing a message; only success emits
 * exported().
 */
#include "report_spreadsheet_button.h"

#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/spreadsheets/services/spreadsheet_export_service.h"

#include <QDir>
#include <QFileInfo>

namespace tavrin {

ReportSpreadsheetButton::ReportSpreadsheetButton(Range range, QWidget* parent)
    : QPushButton(kervoIcon(KervoIcon::Analytics, kervoColor(KervoColors::brandBlue), 18), kText, parent),
      m_range(std::move(range))
{
    setObjectName(QStringLiteral("exportSpreadsheetButton"));
    KervoTheme::makeOutlined(this);
    setCursor(Qt::PointingHandCursor);
    setToolTip(kSaveTitle);
    // On a narrow window the header row may squeeze it to its icon rather than grow wider.
    setMinimumWidth(44);
    connect(this, &QPushButton::clicked, this, &ReportSpreadsheetButton::choose);
}

void ReportSpreadsheetButton::choose()
{
    const auto [from, to] = m_range();
    const auto path = plugins().filePicker().saveFile(
        this, kSaveTitle, SpreadsheetExportService::reportFileName(from, to, QStringLiteral("xlsx")), kFilters);
    // Without a path nothing is written and the button stays as it was.
    if (path)
        exportTo(*path);
}

void ReportSpreadsheetButton::exportTo(const QString& chosen)
{
    const auto [from, to] = m_range();
    QString path = chosen;
    // Compared in lower case, so "June.CSV" is CSV. "June" becomes "June.xlsx", and an unknown
    // suffix is kept: "June.v2" becomes "June.v2.xlsx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool csv = suffix == QLatin1String("csv");
    if (!csv && suffix != QLatin1String("xlsx"))
        path += QStringLiteral(".xlsx");
    m_busy = true;
    setEnabled(false);
    // The worker captures copies, not the button; only the two handlers touch the button.
    async::run(
        Lane::Files, this,
        [path, from, to, csv] {
            SpreadsheetExportService service;
            return csv ? service.exportReportCsv(path, from, to) : service.exportReportXlsx(path, from, to);
        },
        [this, path](const ReportExportCounts& counts) {
            m_busy = false;
            setEnabled(true);
            SnackBar::show(this, kSaved.arg(QDir::toNativeSeparators(path)).arg(counts.transactions),
                           SnackBar::Kind::Info);
            // Carries the path really written, with any suffix added above.
            Q_EMIT exported(path);
        },
        [this](const QString& message) {
            m_busy = false;
            setEnabled(true);
            SnackBar::show(this, message, SnackBar::Kind::Error);
        });
}

} // namespace tavrin
