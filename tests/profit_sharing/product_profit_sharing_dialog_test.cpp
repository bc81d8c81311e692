/*
 * Drives the profit sharing dialog of one product, and the add-share dialog it opens, with mouse
 * clicks, then checks the labels on screen and the rules read back through the repository. The
 * fixture stores two products and one partner; a test adds the rules it needs, calls open(), which
 * waits for the load to end, and reads the widgets by object name. The dialog reports a change
 * through a callback that raises a counter, so after a save or a delete the tests wait for both
 * the counter and the end of loading.
 */
#include "support/back_office_fixture.h"

#include "core/widgets/snack_bar.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/profit_sharing/widgets/product_profit_sharing_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class ProductSharingTest : public BackOfficeFixture {
protected:
    void SetUp() override
    {
        BackOfficeFixture::SetUp();
        // Cost 60 and price 100 give a unit profit of 40. The expected amounts follow from these:
        // 25% of profit is 10, 25% of revenue is 25.
        product = addProduct(makeProduct("ICE-01", "Tube Ice 5kg", 60, 100, 10, "Ice"));
        other = addProduct(makeProduct("BEV-01", "Cola", 15, 20, 10, "Beverages"));
        Partner a;
        a.name = QStringLiteral("Ana");
        // The new id goes into the local copy too, because the tests dereference partners[0].id to
        // build their rules.
        a.id = repo.insertPartner(a);
        partners << a;
    }
    void TearDown() override
    {
        // open() gives the dialog no parent, so it has to be deleted here. If a test or a parent
        // window has already destroyed it, the QPointer is null and the delete does nothing.
        delete dialog.data();
        BackOfficeFixture::TearDown();
    }
    // Stores a rule straight through the repository, which also allows types the add-share dialog
    // does not offer, such as a lump sum. The category name is left unset.
    qint64 rule(qint64 partnerId, const QString& scope, std::optional<qint64> target, const QString& type, double value)
    {
        ProfitSharingRule r;
        r.partnerId = partnerId;
        r.ruleScope = scope;
        r.targetId = target;
        r.calculationType = type;
        r.shareValue = value;
        return repo.insertRule(r);
    }
    // Has to return void because ASSERT_TRUE leaves with a plain return. A failed wait therefore
    // ends this helper, not the test that called it.
    void open()
    {
        dialog = new ProductProfitSharingDialog(product, partners, [this] { ++changes; }, nullptr);
        dialog->show();
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
        flushDeletes();
    }
    // findChildren also returns widgets that still wait for deleteLater, so pending deletions are
    // flushed first; otherwise rows of an earlier load could be counted.
    QStringList descriptions()
    {
        flushDeletes();
        QStringList out;
        for (QLabel* l : dialog->findChildren<QLabel*>(QStringLiteral("shareDescription")))
            out << l->text();
        return out;
    }

    ProfitSharingRepository repo;
    Product product, other;
    QList<Partner> partners;
    QPointer<ProductProfitSharingDialog> dialog;
    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int changes = 0;
};

TEST_F(ProductSharingTest, ListsOnlyThisProductsRulesWithWhatTheyComeTo)
{
    const qint64 ana = *partners[0].id;
    // Of the five rules, this global one and the one for the other product must be left out, which
    // gives the count of 3.
    rule(ana, RuleScope::kGlobal, std::nullopt, CalculationType::kPercentage, 10);
    rule(ana, RuleScope::kProduct, *other.id, CalculationType::kFixed, 3);
    rule(ana, RuleScope::kProduct, *product.id, CalculationType::kPercentage, 25);
    rule(ana, RuleScope::kProduct, *product.id, CalculationType::kPercentageRevenue, 25);
    rule(ana, RuleScope::kProduct, *product.id, CalculationType::kFixedOverall, 1000);
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Profit Sharing: Tube Ice 5kg"));
    EXPECT_EQ(textOf(dialog.data(), "dialogSubtitle"), QStringLiteral("Code: ICE-01  \u2022  Profit per unit: PHP 40.00"));
    EXPECT_EQ(textOf(dialog.data(), "shareCount"), QStringLiteral("3 Partner Share(s) Configured"));
    // Newest first; a lump sum made on the profit sharing screen reads as a fixed amount.
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Fixed: PHP 1000.00 / unit"),
                                           QStringLiteral("25.0% of revenue (\u2248 PHP 25.00 / unit)"),
                                           QStringLiteral("25.0% of profit (\u2248 PHP 10.00 / unit)")}));
    // All three rows belong to Ana, so it does not matter which of their labels is found.
    EXPECT_EQ(textOf(dialog.data(), "sharePartner"), QStringLiteral("Ana"));
}

TEST_F(ProductSharingTest, GlobalRulesAloneShowTheEmptyStateAndDeletingTheLastGetsThere)
{
    const qint64 ana = *partners[0].id;
    rule(ana, RuleScope::kGlobal, std::nullopt, CalculationType::kPercentage, 10);
    open();
    EXPECT_EQ(textOf(dialog.data(), "shareCount"), QStringLiteral("0 Partner Share(s) Configured"));
    EXPECT_TRUE(child<QWidget>(dialog.data(), "shareEmptyState")->isVisible());
    EXPECT_EQ(textOf(dialog.data(), "shareEmptyTitle"), QStringLiteral("No specific partner shares assigned to this product."));
    EXPECT_EQ(textOf(dialog.data(), "shareEmptyText"), QStringLiteral("Global or Category rules apply unless specified here."));
    // The first dialog goes before open() overwrites the pointer, as nothing else would delete it.
    delete dialog.data();

    rule(ana, RuleScope::kProduct, *product.id, CalculationType::kFixed, 5);
    open();
    ASSERT_EQ(descriptions().size(), 1);
    QTest::mouseClick(child<QPushButton>(dialog.data(), "deleteShareButton"), Qt::LeftButton);
    // The count shows that the callback ran once; the loading check makes sure the list has been
    // read again before the labels are compared.
    ASSERT_TRUE(waitUntil([&] { return changes == 1 && !dialog->isLoading(); }));
    EXPECT_TRUE(child<QWidget>(dialog.data(), "shareEmptyState")->isVisible());
    EXPECT_EQ(textOf(dialog.data(), "shareCount"), QStringLiteral("0 Partner Share(s) Configured"));
    EXPECT_EQ(repo.getRules().size(), 1); // the global one
}

TEST_F(ProductSharingTest, AddShareNeedsAValueAboveZeroAndOffersNoLumpSum)
{
    open();
    QTest::mouseClick(child<QPushButton>(dialog.data(), "addShareButton"), Qt::LeftButton);
    QPointer<AddPartnerShareDialog> add = openDialog<AddPartnerShareDialog>();
    ASSERT_FALSE(add.isNull());
    EXPECT_EQ(add->windowTitle(), QStringLiteral("Add Partner Share for Tube Ice 5kg"));
    EXPECT_EQ(textOf(add, "figureSelling"), QStringLiteral("Selling: PHP 100.00"));
    EXPECT_EQ(textOf(add, "figureCost"), QStringLiteral("Cost: PHP 60.00"));
    EXPECT_EQ(textOf(add, "figureProfit"), QStringLiteral("Profit: PHP 40.00"));
    auto* types = child<QComboBox>(add, "calculationBox");
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Fixed Amount per Unit Sold (PHP)"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("Percentage of Item Revenue (%)"));
    EXPECT_EQ(types->itemText(2), QStringLiteral("Percentage of Item Net Profit (%)"));
    // findData gives -1 when no entry carries the value, so the lump sum is missing from the box
    // and not just worded differently.
    EXPECT_EQ(types->findData(CalculationType::kFixedOverall), -1);
    auto* value = child<QLineEdit>(add, "valueField");
    EXPECT_EQ(value->text(), QStringLiteral("10.00"));
    EXPECT_EQ(textOf(add, "valueLabel"), QStringLiteral("Fixed Share Amount (PHP / unit)"));
    EXPECT_EQ(value->placeholderText(), QStringLiteral("e.g. 15.00"));
    types->setCurrentIndex(2);
    EXPECT_EQ(textOf(add, "valueLabel"), QStringLiteral("Percentage of Unit Profit (%)"));
    EXPECT_EQ(value->placeholderText(), QStringLiteral("e.g. 20.0"));

    // Zero is refused here, while the rule dialog of the profit sharing screen accepts it. Each
    // refused text must leave the dialog open, so the same one serves the next round.
    for (const char* bad : {"0", "-5", "abc"}) {
        value->setText(QString::fromLatin1(bad));
        QTest::mouseClick(child<QPushButton>(add, "saveButton"), Qt::LeftButton);
        settle();
        ASSERT_FALSE(add.isNull());
        EXPECT_TRUE(add->isVisible()) << bad;
    }
    EXPECT_TRUE(repo.getRules().isEmpty());
    EXPECT_EQ(changes, 0);

    value->setText(QStringLiteral("25"));
    QTest::mouseClick(child<QPushButton>(add, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return changes == 1 && !dialog->isLoading(); }));
    // After saving, the dialog may be destroyed or merely hidden; the null test comes first so
    // that a destroyed one is not dereferenced.
    EXPECT_TRUE(add.isNull() || !add->isVisible());
    const auto rules = repo.getRules();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].ruleScope, RuleScope::kProduct);
    EXPECT_EQ(rules[0].targetId, product.id);
    EXPECT_FALSE(rules[0].categoryName.has_value());
    EXPECT_EQ(rules[0].calculationType, CalculationType::kPercentage);
    EXPECT_EQ(descriptions(), QStringList{QStringLiteral("25.0% of profit (\u2248 PHP 10.00 / unit)")});
}

TEST_F(ProductSharingTest, WithoutPartnersAddShareOnlyShowsTheSnackBar)
{
    // Ana stays in the database and only the list handed to the dialog is emptied, so the message
    // depends on that list.
    partners.clear();
    open();
    QTest::mouseClick(child<QPushButton>(dialog.data(), "addShareButton"), Qt::LeftButton);
    auto* snack = dialog->window()->findChild<SnackBar*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Please add at least one partner first in Profit Sharing page."));
    EXPECT_EQ(openDialog<AddPartnerShareDialog>(), nullptr);
}

} // namespace

namespace {

// A 60-letter name wraps the title over three lines: the body still shows whole, unscrolled,
// in a window barely wider than the dialog.
TEST_F(ProductSharingTest, AddShareWithALongNameShowsItsWholeBody)
{
    // Only the local copy is renamed; the stored product keeps its name.
    product.name = QStringLiteral("Aaa Premium Imported Extra Virgin Olive Oil Family Size 5 L");
    Partner longName;
    longName.name = QStringLiteral("Maria Consolacion Dela Cruz-Villanueva Trading Enterprises Co");
    longName.id = repo.insertPartner(longName);
    partners << longName;
    // Being the parent, this window destroys the dialog when the test body ends, so TearDown finds
    // a null pointer.
    QWidget window;
    window.resize(480, 800);
    window.show();
    dialog = new ProductProfitSharingDialog(product, partners, [this] { ++changes; }, &window);
    dialog->show();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
    QTest::mouseClick(dialog->findChild<QPushButton*>("addShareButton"), Qt::LeftButton);
    auto* add = openDialog<AddPartnerShareDialog>();
    ASSERT_TRUE(add);
    QCoreApplication::processEvents();
    // A scroll bar maximum of 0 means the body fits its viewport and there is nothing to scroll
    // to.
    EXPECT_EQ(add->findChild<QScrollArea*>("dialogBody")->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(add->findChild<QLineEdit*>("valueField")->isVisible());
    // Nor is it wider than the dialog (the long partner name is elided in its drop-down).
    auto* body = add->findChild<QScrollArea*>("dialogBody");
    EXPECT_LE(body->widget()->width(), body->viewport()->width());
    delete add;
}

} // namespace
