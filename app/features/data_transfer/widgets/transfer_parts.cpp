/*
 * Holds the state shared by the transfer page's cards and the builders for their widgets. The page
 * object reads the scope from the bar on demand and turns messages into snack bars until it is
 * closed. The free functions cover labels, layouts and the merge itself, and the row widget
 * switches its cards between stacked and side by side as its width changes.
 */
#include "transfer_parts.h"

#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"
#include "core/platform/private_files.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/widgets/transfer_scope_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

namespace tavrin {

// Being a child of the page widget, this object is deleted along with it.
TransferPage::TransferPage(const TransferScopeBar* scope, TaskProgressStrip* progress, QWidget* page)
    : QObject(page), m_scope(scope), m_progress(progress), m_page(page)
{
}

TransferScope TransferPage::scope() const
{
    // The bar is held by a guarded pointer that turns null when the bar is destroyed; the scope
    // then falls back to full, and includeSettings() to false.
    if (!m_scope)
        return TransferScope::full;
    return m_scope->scope();
}

bool TransferPage::includeSettings() const
{
    return m_scope && m_scope->includeSettings();
}

void TransferPage::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls close() again returns at once, and messages
    // raised while the cards shut down are dropped.
    m_closed = true;
    Q_EMIT closing();
}

void TransferPage::showError(const QString& prefix, const QString& message) const
{
    // Two separate conditions: the page may be closed while its widget still exists, or the widget
    // may be gone without close() having run.
    if (alive() && m_page)
        SnackBar::show(m_page, prefix + message, SnackBar::Kind::Error);
}

void TransferPage::showInfo(const QString& text) const
{
    if (alive() && m_page)
        SnackBar::show(m_page, text, SnackBar::Kind::Info);
}

namespace transfer_parts {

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

MergeImportResult mergeBundleFile(const QString& path, bool settings, TaskControl& control)
{
    const MergeImportResult result = DataBundleService().mergeImportBundleFile(path, settings, control);
    // Reached only when the merge returns; if it throws, no row is recorded and the exception goes
    // on to the caller.
    recordMerge(DatabaseHelper::instance().database(), path, result);
    return result;
}

QWidget* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // Lets the content follow the viewport's width, so wrapped labels reflow. The scroll area
    // takes ownership of the content.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QVBoxLayout* tabLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 14, 4, 14);
    layout->setSpacing(16);
    return layout;
}

// Title and note are added first, so whatever a card later appends to body() comes below them.
Card::Card(const QString& title, const QString& note, QWidget* parent, const QString& objectName) : QFrame(parent)
{
    setObjectName(objectName);
    KervoTheme::makeCard(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 18, 20, 18);
    m_layout->setSpacing(10);
    auto* heading = plain(title, this);
    heading->setFont(KervoTheme::font(17, QFont::Bold));
    heading->setWordWrap(true);
    m_layout->addWidget(heading);
    auto* noteLabel = plain(note, this);
    noteLabel->setWordWrap(true);
    noteLabel->setProperty("kervoRole", QStringLiteral("secondary"));
    m_layout->addWidget(noteLabel);
}

CardsRow::CardsRow(int breakpoint, QWidget* parent) : QWidget(parent), m_breakpoint(breakpoint)
{
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
}

// Equal stretch shares the width evenly when side by side; top alignment keeps a shorter card at
// its own height beside a taller one.
void CardsRow::add(QWidget* card) { m_layout->addWidget(card, 1, Qt::AlignTop); }

bool CardsRow::sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

void CardsRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The breakpoint itself counts as wide: at 900, a width of 900 gives side by side and 899
    // gives stacked.
    const auto direction = width() >= m_breakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changing direction invalidates the layout, so it is done only when the breakpoint is
    // crossed.
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

} // namespace transfer_parts

} // namespace tavrin
