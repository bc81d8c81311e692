/*
 * Switches a stack between a loading, a content, an empty and an error page. The constructor
 * builds the loading page and the setters add the view's own; an error page is built on the first
 * showError if none was set. Each request ends in show, which changes the recorded state and the
 * visible page together.
 */
#include "state_pages.h"

#include "core/theme/palette/kervo_colors.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/error_box.h"

#include <QVBoxLayout>

namespace tavrin {

StatePages::StatePages(QWidget* parent, int spinnerDiameter, qreal spinnerStroke) : QStackedWidget(parent)
{
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("loading"));
    auto* layout = new QVBoxLayout(m_loading);
    m_spinner = spinnerStroke > 0 ? new BusySpinner(spinnerDiameter, spinnerStroke, m_loading)
                                  : new BusySpinner(spinnerDiameter, kervoColor(KervoColors::brandBlue), m_loading);
    m_spinner->setObjectName(QStringLiteral("loadingSpinner"));
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The first page added to a QStackedWidget becomes the current one, which matches the initial
    // Loading state.
    addWidget(m_loading);
}

void StatePages::setLoadingMargins(const QMargins& margins)
{
    m_loading->layout()->setContentsMargins(margins);
}

void StatePages::setContentPage(QWidget* page)
{
    m_content = page;
    addWidget(page);
}

void StatePages::setEmptyPage(QWidget* page)
{
    m_empty = page;
    addWidget(page);
}

void StatePages::setErrorPage(QWidget* page)
{
    m_error = page;
    addWidget(page);
}

void StatePages::showLoading()
{
    show(State::Loading, m_loading);
}

void StatePages::showContent()
{
    show(State::Content, m_content);
}

void StatePages::showContentOrEmpty(bool empty)
{
    if (empty)
        showEmpty();
    else
        showContent();
}

void StatePages::showEmpty()
{
    show(State::Empty, m_empty);
}

void StatePages::showError(const QString& message)
{
    // With a page from setErrorPage this block is skipped and no error box is made, so the message
    // is not displayed.
    if (!m_error) {
        m_error = new QWidget(this);
        auto* layout = new QVBoxLayout(m_error);
        m_errorBox = new ErrorBox(m_error);
        m_errorBox->setObjectName(QStringLiteral("stateError"));
        layout->addWidget(m_errorBox);
        layout->addStretch(1);
        addWidget(m_error);
    }
    if (m_errorBox)
        m_errorBox->setMessage(message);
    show(State::Error, m_error);
}

void StatePages::show(State state, QWidget* page)
{
    Q_ASSERT_X(page, "StatePages", "the page of this state was never set");
    // Q_ASSERT_X vanishes in release builds; there a missing page leaves the former page and state
    // in place.
    if (!page)
        return;
    m_state = state;
    setCurrentWidget(page);
}

} // namespace tavrin
