/*
 * Shows the runner's warning text in a framed box and hides the whole widget, its bottom margin
 * included, when that text is empty.
 */
#include "backup_warning_banner.h"

#include "core/theme/kervo_theme.h"
#include "features/backup/services/backup_runner.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

BackupWarningBanner::BackupWarningBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backupWarning"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    auto* box = new QFrame(this);
    KervoTheme::setRole(box, QStringLiteral("warningBox"));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(14, 10, 14, 10);
    m_label = new QLabel(box);
    m_label->setObjectName(QStringLiteral("backupWarningText"));
    m_label->setWordWrap(true);
    inner->addWidget(m_label);
    outer->addWidget(box);
    BackupRunner& runner = BackupRunner::instance();
    connect(&runner, &BackupRunner::statusChanged, this, &BackupWarningBanner::refresh);
    // Sets the visibility at once, so an empty box does not stand there until the runner's first
    // signal.
    refresh();
    runner.reload();
}

QString BackupWarningBanner::text() const
{
    // isHidden() tells whether the banner itself was hidden; isVisible() would also be false while
    // a parent is not yet shown.
    return isHidden() ? QString() : m_label->text();
}

void BackupWarningBanner::refresh()
{
    const QString warning = BackupRunner::instance().warning();
    m_label->setText(warning);
    setVisible(!warning.isEmpty());
}

} // namespace tavrin
