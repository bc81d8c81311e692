/*
 * Checks that StatePages brings the right page to the front for loading, content, empty and error,
 * and that its built-in error page is added only once.
 */
#include "core/widgets/busy_spinner.h"
#include "core/widgets/error_box.h"
#include "core/widgets/state_pages.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace tavrin;
using State = StatePages::State;

TEST(StatePages, ShowsEachStateOnItsPage)
{
    StatePages pages;
    auto* content = new QLabel(QStringLiteral("rows"));
    auto* empty = new QLabel(QStringLiteral("nothing yet"));
    pages.setContentPage(content);
    pages.setEmptyPage(empty);

    EXPECT_EQ(pages.state(), State::Loading) << "a view starts by loading";
    EXPECT_EQ(pages.currentWidget()->objectName(), QStringLiteral("loading"));
    EXPECT_EQ(pages.currentWidget()->findChild<BusySpinner*>(), pages.spinner());

    // The last row returns from empty to content, so the switch is tried both ways.
    const struct {
        bool empty;
        State state;
        QWidget* page;
    } cases[] = {{false, State::Content, content}, {true, State::Empty, empty}, {false, State::Content, content}};
    for (const auto& c : cases) {
        pages.showContentOrEmpty(c.empty);
        EXPECT_EQ(pages.state(), c.state) << c.empty;
        EXPECT_EQ(pages.currentWidget(), c.page) << c.empty;
    }

    // Without an error page of the view's own, the built-in one shows the whole message.
    pages.showError(QStringLiteral("The products could not be read: disk I/O error"));
    EXPECT_EQ(pages.state(), State::Error);
    // The box is looked up by name inside the current page, so it may sit within a wrapper but
    // must belong to the page in front.
    auto* box = pages.currentWidget()->findChild<ErrorBox*>(QStringLiteral("stateError"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("errorMessage"))->text(),
              QStringLiteral("The products could not be read: disk I/O error"));
    pages.showLoading();
    EXPECT_EQ(pages.state(), State::Loading);
    // Loading, content, empty and error make four. A second showError must fill the same page with
    // the new message and not add a fifth.
    EXPECT_EQ(pages.count(), 4) << "the error page is built once";
    pages.showError(QStringLiteral("again"));
    EXPECT_EQ(pages.count(), 4);
}
