/*
 * Provides the shared building blocks of the data transfer page: label and scroll helpers, thin
 * forwards to the private file and client services, and a card row that restacks itself. CardsRow
 * starts stacked and chooses its direction again on every resize, from its own width and the
 * breakpoint it was given.
 */
#include "data_transfer_parts.h"

#include "core/platform/private_files.h"
#include "features/data_transfer/services/local_transfer_client.h"

#include <QBoxLayout>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

namespace tavrin::transfer_parts {

QString literal(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* plain(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QString tempBundlePath(const QString& purpose)
{
    return private_files::newPath(purpose);
}

LocalTransferClient& sharedClient()
{
    return LocalTransferClient::shared();
}

QWidget* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content here, so callers must not delete it
    // themselves.
    scroll->setWidget(content);
    return scroll;
}

CardsRow::CardsRow(int breakpoint, QWidget* parent) : QWidget(parent), m_breakpoint(breakpoint)
{
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
}

void CardsRow::add(QWidget* card) { m_layout->addWidget(card, 1, Qt::AlignTop); }

bool CardsRow::sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

void CardsRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The breakpoint itself counts as wide: with 820, a width of 820 gives a row and 819 a stack.
    const auto direction = width() >= m_breakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

} // namespace tavrin::transfer_parts
