/*
 * Shows one task at a time, identified by the number begin() hands out. Progress and end calls
 * carry that number back, and those from a task that has since been replaced are ignored. Cancel
 * acts on the token of the task shown; the strip then stays up until that task reports its end.
 */
#include "task_progress_strip.h"

#include "core/texts.h"
#include "core/theme/kervo_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace tavrin {

namespace {
// The bar runs in thousandths of whatever unit the task reports.
constexpr int kSteps = 1000;
} // namespace

TaskProgressStrip::TaskProgressStrip(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("taskProgressStrip"));
    KervoTheme::makeCard(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("taskProgressText"));
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("taskProgressBar"));
    m_bar->setRange(0, kSteps);
    m_bar->setTextVisible(false);
    row->addWidget(m_bar, 1);
    m_cancel = new QPushButton(CommonTexts::kCancel, this);
    m_cancel->setObjectName(QStringLiteral("taskCancelButton"));
    KervoTheme::makeOutlined(m_cancel);
    // This only requests cancellation. The button is disabled so the request is made once.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_token.cancel();
        m_cancel->setEnabled(false);
        m_text->setText(kCancelling);
    });
    row->addWidget(m_cancel);
    hide();
}

TaskProgressStrip::Ticket TaskProgressStrip::begin(const QString& text)
{
    // A new token keeps an earlier cancellation from reaching this task.
    m_token = CancelToken();
    // Counting up before use makes the first id 1, which leaves 0 to mean that no task is shown.
    m_current = ++m_lastId;
    m_text->setText(text);
    m_bar->setValue(0);
    m_cancel->setEnabled(true);
    show();
    return {m_current, m_token};
}

void TaskProgressStrip::setProgress(int id, qint64 done, qint64 total)
{
    if (id != m_current || total <= 0)
        return;
    // 512 of 2048 gives 512 * 1000 / 2048 = 250, a quarter of the bar. The clamp holds a count
    // beyond the total at 1000.
    m_bar->setValue(int(std::clamp<qint64>(done * kSteps / total, 0, kSteps)));
}

void TaskProgressStrip::end(int id)
{
    if (id != m_current)
        return;
    m_current = 0;
    hide();
}

} // namespace tavrin
