/*
 * Exercises the profit sharing screen from the outside: its layouts by window size, the dialogs
 * for partners, product links and rules, and what it shows when loading fails. Tests first store
 * their data through the repository, then call open(), which waits until the screen is exposed and
 * loaded. Clicks on named widgets lead to saves or deletions, and reloadAndWait() lets the screen
 * catch up before its labels are compared with what the repository returns. Much of the checking
 * is about agreement between the two, for instance that a retired partner's rules disappear from
 * both.
 */
#include "core/widgets/error_box.h"
#include "support/unopenable_database.h"
#include "support/back_office_fixture.h"

#include "core/widgets/snack_bar.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/profit_sharing/screens/profit_sharing_screen.h"
#include "features/profit_sharing/widgets/assign_products_dialog.h"
#include "features/profit_sharing/widgets/partner_dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Builds a partner in memory only; it has no id until insertPartner stores it. Without a second
// argument the contact is empty, which the subtitle test relies on.
Partner partnerNamed(const QString& name, const QString& contact = QString())
{
    Partner p;
    p.name = name;
    p.contact = contact;
    p.notes = QString();
    return p;
}

// A label's text as read: the screen keeps "n products assigned" together with no-break spaces.
QString shownText(QObject* root, const char* name)
{
    return textOf(root, name).replace(QChar(0x00A0), QLatin1Char(' '));
}

class ProfitSharingScreenTest : public BackOfficeFixture {
protected:
    void TearDown() override
    {
        // The screen is destroyed while the base fixture is still set up, not afterwards with the
        // other members.
        screen.reset();
        BackOfficeFixture::TearDown();
    }
    // The default width lies above the 800 at which the wide layout begins, so tests that do not
    // care about layout get the cards side by side.
    void open(QSize size = {1100, 760})
    {
        screen = std::make_unique<ProfitSharingScreen>();
        screen->resize(size);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    }
    // Starts no reload itself: it waits for the one set off by a click, then lets queued work and
    // pending deletions finish so that old rows are not found again.
    void reloadAndWait()
    {
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        flushDeletes();
    }
    // Returns the row frames with the given object name, after flushing those that only wait to be
    // deleted; the tests count the result.
    QList<QFrame*> rows(const char* name)
    {
        flushDeletes();
        return screen->findChildren<QFrame*>(QString::fromLatin1(name));
    }
    std::unique_ptr<ProfitSharingScreen> screen;
    ProfitSharingRepository repo;
};

TEST_F(ProfitSharingScreenTest, ThreeLayoutsByWidthAndHeight)
{
    open({1000, 700});
    EXPECT_EQ(screen->currentLayout(), ProfitSharingScreen::Layout::Wide);
    auto* partners = child<QFrame>(screen.get(), "partnersCard");
    auto* rules = child<QFrame>(screen.get(), "rulesCard");
    // Two fifths and three fifths, side by side.
    EXPECT_EQ(partners->y(), rules->y());
    // Two fifths against three fifths is 2/3, about 0.667. The tolerance of 0.05 leaves room for
    // spacing and rounding.
    EXPECT_NEAR(double(partners->width()) / rules->width(), 2.0 / 3.0, 0.05);
    // Wide: the buttons stand at the right of the title.
    EXPECT_GT(child<QPushButton>(screen.get(), "addPartnerButton")->x(), child<QWidget>(screen.get(), "screenTitle")->x());

    // One pixel below the width of 800 the cards are stacked, and at a height of 600 they share
    // the space equally, give or take 2 pixels.
    screen->resize(799, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->currentLayout(), ProfitSharingScreen::Layout::NarrowTall);
    EXPECT_EQ(partners->x(), rules->x());
    EXPECT_LT(partners->y(), rules->y());
    EXPECT_LE(qAbs(partners->height() - rules->height()), 2);
    EXPECT_GT(child<QPushButton>(screen.get(), "addPartnerButton")->y(), child<QWidget>(screen.get(), "screenTitle")->y());

    // At the same width a height of 519 is too low for stretching: the cards take fixed heights of
    // 240 and 260 inside a scroll area.
    screen->resize(799, 519);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->currentLayout(), ProfitSharingScreen::Layout::NarrowScrolling);
    EXPECT_TRUE(child<QWidget>(screen.get(), "cardsScroll")->isVisible());
    EXPECT_EQ(partners->height(), 240);
    EXPECT_EQ(rules->height(), 260);

    // The height stays at 519 and only the width grows by one pixel, so a low window alone does
    // not cause scrolling.
    screen->resize(800, 519);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->currentLayout(), ProfitSharingScreen::Layout::Wide);
    // The fixed height of the scrolling layout must be lifted again, or the card would stay 240
    // high in the wide one.
    EXPECT_NE(partners->height(), 240);
}

TEST_F(ProfitSharingScreenTest, WithoutPartnersAddingARuleOnlyShowsTheSnackBar)
{
    open();
    EXPECT_EQ(textOf(screen.get(), "noPartners"), QStringLiteral("No partners registered."));
    EXPECT_EQ(textOf(screen.get(), "noRules"), QStringLiteral("No active sharing rules configured."));
    EXPECT_EQ(textOf(screen.get(), "rulesCardBadge"), QStringLiteral("0 Active"));
    QTest::mouseClick(child<QPushButton>(screen.get(), "addRuleButton"), Qt::LeftButton);
    // The bar is looked up from the top-level window, so the test holds whichever widget inside it
    // is the parent.
    auto* snack = screen->window()->findChild<SnackBar*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Please add at least one partner before creating profit sharing rules."));
    EXPECT_EQ(openDialog<AddRuleDialog>(), nullptr);
}

TEST_F(ProfitSharingScreenTest, AddPartnerNeedsANameAndStoresTrimmedTexts)
{
    open();
    QTest::mouseClick(child<QPushButton>(screen.get(), "addPartnerButton"), Qt::LeftButton);
    QPointer<AddPartnerDialog> dialog = openDialog<AddPartnerDialog>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Business Partner / Stakeholder"));
    // A name made only of spaces counts as missing: the dialog stays open and nothing is stored.
    child<QLineEdit>(dialog, "partnerNameField")->setText(QStringLiteral("   "));
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    settle();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(repo.getPartners().isEmpty());

    child<QLineEdit>(dialog, "partnerNameField")->setText(QStringLiteral("  maria Santos "));
    child<QLineEdit>(dialog, "partnerContactField")->setText(QStringLiteral("   "));
    child<QLineEdit>(dialog, "partnerNotesField")->setText(QStringLiteral(" silent "));
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    // Waiting for the partner to appear in the screen's own list, not just in the database, makes
    // the label checks below meaningful.
    ASSERT_TRUE(waitUntil([&] { return screen->partners().size() == 1 && !screen->isLoading(); }));
    const Partner stored = repo.getPartners().at(0);
    EXPECT_EQ(stored.name, QStringLiteral("maria Santos"));
    // QString() compares equal to any empty string, so this accepts a contact stored as null or as
    // empty text.
    EXPECT_EQ(stored.contact, QString());
    EXPECT_EQ(stored.notes, QStringLiteral("silent"));
    // The avatar shows a capital letter although the name is stored with the small m that was
    // typed.
    EXPECT_EQ(textOf(screen.get(), "partnerAvatar"), QStringLiteral("M"));
    EXPECT_EQ(shownText(screen.get(), "partnerSubtitle"), QStringLiteral("0 products assigned"));
    EXPECT_EQ(textOf(screen.get(), "partnersCardBadge"), QStringLiteral("1"));
}

// Needs no fixture, as the function is called on the class without a screen. It trims the contact,
// picks singular or plural by the count, and drops the bullet when there is no contact.
TEST(PartnerSubtitle, ContactAndLinkedCount)
{
    EXPECT_EQ(ProfitSharingScreen::partnerSubtitle(partnerNamed("A", " a@x.ph "), 1),
              QStringLiteral("a@x.ph  \u2022  1 product assigned"));
    EXPECT_EQ(ProfitSharingScreen::partnerSubtitle(partnerNamed("A"), 2), QStringLiteral("2 products assigned"));
}

TEST_F(ProfitSharingScreenTest, AssignmentSelectsTheFilteredListAndClearsEverything)
{
    const Product ice = addProduct(makeProduct("ICE-01", "Tube Ice 5kg", 30, 45, 10, "Ice"));
    const Product block = addProduct(makeProduct("ICE-02", "Block ice", 50, 80, 10, "ICE"));
    const Product cola = addProduct(makeProduct("BEV-01", "Cola", 15, 20, 10, "Beverages"));
    const Product retired = addProduct(makeProduct("OLD-01", "Old stock", 1, 2));
    ProductRepository().deleteProduct(*retired.id);
    const qint64 partnerId = repo.insertPartner(partnerNamed("Ana", "0917"));
    // The link to the retired product is made on purpose: it can have no visible row in the
    // dialog, yet it must count and survive a save.
    repo.setPartnerProducts(partnerId, {*retired.id, *cola.id});
    open();
    EXPECT_EQ(shownText(screen.get(), "partnerSubtitle"), QStringLiteral("0917  \u2022  2 products assigned"));
    // A narrow row breaks after the contact: the bullet stays with the count.
    EXPECT_TRUE(textOf(screen.get(), "partnerSubtitle").endsWith(QString(QStringLiteral("\u2022  2 products assigned")).replace(' ', QChar(0x00A0))));

    QTest::mouseClick(child<QPushButton>(screen.get(), "assignProductsButton"), Qt::LeftButton);
    QPointer<AssignProductsDialog> dialog = openDialog<AssignProductsDialog>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Assign Products: Ana"));
    EXPECT_EQ(textOf(dialog, "selectedCount"), QStringLiteral("2 selected")); // the retired id counts

    // A lower-case search finds any letter case in name, code or category; Select All adds
    // only what it shows.
    QTest::keyClicks(child<QLineEdit>(dialog, "assignSearch"), QStringLiteral(" ice "));
    // Tube Ice and Block ice match, although the search has spaces around it and one category is
    // written ICE.
    EXPECT_EQ(dialog->model()->rowCount(), 2);
    QTest::mouseClick(child<QPushButton>(dialog, "selectAllButton"), Qt::LeftButton);
    // The two matches join the two ids already selected, cola and the retired one: 2 + 2 = 4.
    EXPECT_EQ(textOf(dialog, "selectedCount"), QStringLiteral("4 selected"));
    // Untick one by tapping its row.
    const int row = dialog->model()->rowOfCode(QStringLiteral("ICE-02"));
    const QRect r = dialog->listView()->visualRect(dialog->model()->index(row));
    QTest::mouseClick(dialog->listView()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(textOf(dialog, "selectedCount"), QStringLiteral("3 selected"));

    child<QLineEdit>(dialog, "assignSearch")->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(child<QWidget>(dialog, "noProducts")->isVisible());
    EXPECT_EQ(textOf(dialog, "noProducts"), QStringLiteral("No products found."));

    // Saving keeps the retired product's link.
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    // The save happens while the search "zzz" hides every row, so the stored set must come from
    // the whole selection and not from what is visible.
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    reloadAndWait();
    // Cola and the retired product were linked before, ice was added by Select All, and block ice
    // is missing because it was unticked.
    EXPECT_EQ(repo.getAllPartnerProductMap().value(partnerId),
              (QSet<qint64>{*retired.id, *cola.id, *ice.id}));
    EXPECT_EQ(shownText(screen.get(), "partnerSubtitle"), QStringLiteral("0917  \u2022  3 products assigned"));

    // Clear empties everything, hidden and retired ids included.
    QTest::mouseClick(child<QPushButton>(screen.get(), "assignProductsButton"), Qt::LeftButton);
    dialog = openDialog<AssignProductsDialog>();
    ASSERT_FALSE(dialog.isNull());
    child<QLineEdit>(dialog, "assignSearch")->setText(QStringLiteral("cola"));
    QTest::mouseClick(child<QPushButton>(dialog, "clearButton"), Qt::LeftButton);
    EXPECT_EQ(textOf(dialog, "selectedCount"), QStringLiteral("0 selected"));
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    reloadAndWait();
    // A partner without links has no entry in the map at all, rather than an entry with an empty
    // set.
    EXPECT_FALSE(repo.getAllPartnerProductMap().contains(partnerId));
    EXPECT_EQ(block.category, QStringLiteral("ICE"));
}

// Creates four rules one after another, each in a new dialog, then retires a partner and a rule.
// The repository lists the newest first, so the checks by index run opposite to the order of
// creation.
TEST_F(ProfitSharingScreenTest, AddRuleDialogStoresEachScope)
{
    const Product ice = addProduct(makeProduct("ICE-01", "Tube Ice", 30, 45, 10, "Ice"));
    addProduct(makeProduct("BEV-01", "Cola", 15, 20, 10, "Beverages"));
    const qint64 ana = repo.insertPartner(partnerNamed("Ana"));
    const qint64 ben = repo.insertPartner(partnerNamed("Ben"));
    repo.setPartnerProducts(ben, {*ice.id});
    open();

    // EXPECT is used because ASSERT's plain return would not compile in a lambda that returns a
    // value; the null check that stops the test is left to the caller.
    auto openRule = [&] {
        QTest::mouseClick(child<QPushButton>(screen.get(), "addRuleButton"), Qt::LeftButton);
        QPointer<AddRuleDialog> d = openDialog<AddRuleDialog>();
        EXPECT_FALSE(d.isNull());
        return d;
    };
    // Does not wait for the dialog to close, since it also serves the refused values, after which
    // the dialog must still be open.
    auto create = [&](const QPointer<AddRuleDialog>& d) {
        QTest::mouseClick(child<QPushButton>(d, "createButton"), Qt::LeftButton);
        settle();
    };

    // Defaults: first partner, the partner's products, revenue percentage 20.0.
    QPointer<AddRuleDialog> d = openRule();
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(child<QComboBox>(d, "partnerBox")->currentText(), QStringLiteral("Ana"));
    EXPECT_EQ(child<QComboBox>(d, "scopeBox")->currentText(), QStringLiteral("Partner's Assigned Products (Overall)"));
    EXPECT_EQ(child<QComboBox>(d, "calculationBox")->currentText(), QStringLiteral("Percentage of Revenue (%)"));
    EXPECT_EQ(child<QLineEdit>(d, "valueField")->text(), QStringLiteral("20.0"));
    EXPECT_EQ(textOf(d, "valueLabel"), QStringLiteral("Share Percentage of Revenue (%)"));
    EXPECT_EQ(child<QLineEdit>(d, "valueField")->placeholderText(), QStringLiteral("e.g. 80 (for 80% of total sales)"));
    EXPECT_EQ(textOf(d, "linkedNote"), AddRuleDialog::kNoLinks);
    // Switching to Ben, who has one linked product, must replace the note that Ana has none. The
    // first rule is then created for him, which matters when he is retired below.
    child<QComboBox>(d, "partnerBox")->setCurrentIndex(1);
    EXPECT_EQ(textOf(d, "linkedNote"), QStringLiteral("Applies to 1 assigned product for this partner."));
    EXPECT_FALSE(child<QWidget>(d, "categoryBox")->isVisible());
    EXPECT_FALSE(child<QWidget>(d, "productBox")->isVisible());

    // A negative value or a text that is not a number does nothing.
    for (const char* bad : {"-1", "abc", ""}) {
        child<QLineEdit>(d, "valueField")->setText(QString::fromLatin1(bad));
        create(d);
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible()) << bad;
    }
    EXPECT_TRUE(repo.getRules().isEmpty());
    // The surrounding spaces are ignored, and the card shows the value as 12.5%.
    child<QLineEdit>(d, "valueField")->setText(QStringLiteral(" 12.5 "));
    create(d);
    EXPECT_TRUE(d.isNull() || !d->isVisible());
    reloadAndWait();
    ASSERT_EQ(screen->rules().size(), 1);
    EXPECT_EQ(textOf(screen.get(), "ruleScope"), QStringLiteral("Scope: Partner's Products (1 item)"));
    EXPECT_EQ(textOf(screen.get(), "ruleShare"), QStringLiteral("12.5% Rev"));

    // Category, switched to global before creating: no category stored. Value 0 is accepted.
    d = openRule();
    // The scope box holds the partner's products at 0, global at 1, category at 2 and a single
    // product at 3.
    child<QComboBox>(d, "scopeBox")->setCurrentIndex(2);
    EXPECT_TRUE(child<QWidget>(d, "categoryBox")->isVisible());
    EXPECT_FALSE(child<QWidget>(d, "linkedNote")->isVisible());
    child<QComboBox>(d, "categoryBox")->setCurrentText(QStringLiteral("Ice"));
    // The category chosen a moment ago stays behind in its hidden box and must not reach the
    // stored rule.
    child<QComboBox>(d, "scopeBox")->setCurrentIndex(1);
    child<QComboBox>(d, "calculationBox")->setCurrentIndex(3);
    EXPECT_EQ(textOf(d, "valueLabel"), QStringLiteral("Fixed Overall Share Amount (PHP)"));
    child<QLineEdit>(d, "valueField")->setText(QStringLiteral("0"));
    create(d);
    reloadAndWait();

    // Category specific.
    d = openRule();
    child<QComboBox>(d, "scopeBox")->setCurrentIndex(2);
    // setCurrentIndex with findText would clear the box if the text were missing, and the stored
    // category checked below would then differ.
    child<QComboBox>(d, "categoryBox")->setCurrentIndex(child<QComboBox>(d, "categoryBox")->findText("Ice"));
    child<QComboBox>(d, "calculationBox")->setCurrentIndex(1);
    child<QLineEdit>(d, "valueField")->setText(QStringLiteral("150"));
    create(d);
    reloadAndWait();

    // Product specific, fixed per unit.
    d = openRule();
    child<QComboBox>(d, "scopeBox")->setCurrentIndex(3);
    EXPECT_TRUE(child<QWidget>(d, "productBox")->isVisible());
    auto* products = child<QComboBox>(d, "productBox");
    EXPECT_EQ(products->currentText(), QStringLiteral("Cola")); // first by name
    // The box starts on Cola, so Tube Ice has to be picked for the target to match the id of ice.
    products->setCurrentIndex(products->findText(QStringLiteral("Tube Ice")));
    child<QComboBox>(d, "calculationBox")->setCurrentIndex(2);
    child<QLineEdit>(d, "valueField")->setText(QStringLiteral("5"));
    create(d);
    reloadAndWait();

    const QList<ProfitSharingRule> rules = repo.getRules(); // newest first
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0].ruleScope, RuleScope::kProduct);
    EXPECT_EQ(rules[0].targetId, ice.id);
    EXPECT_EQ(rules[0].calculationType, CalculationType::kFixed);
    EXPECT_EQ(rules[1].ruleScope, RuleScope::kCategory);
    EXPECT_EQ(rules[1].categoryName, QStringLiteral("Ice"));
    EXPECT_DOUBLE_EQ(rules[1].shareValue, 150);
    EXPECT_EQ(rules[2].ruleScope, RuleScope::kGlobal);
    EXPECT_FALSE(rules[2].categoryName.has_value());
    EXPECT_FALSE(rules[2].targetId.has_value());
    EXPECT_EQ(rules[2].calculationType, CalculationType::kFixedOverall);
    EXPECT_DOUBLE_EQ(rules[2].shareValue, 0);
    // Each dialog starts again with the first partner: this rule belongs to Ana although the
    // previous dialog ended on Ben.
    EXPECT_EQ(rules[2].partnerId, ana);
    EXPECT_EQ(textOf(screen.get(), "rulesCardBadge"), QStringLiteral("4 Active"));

    // Retiring Ben takes his rules off the card at the next load.
    QList<QFrame*> partnerRows = rows("partnerRow");
    ASSERT_EQ(partnerRows.size(), 2);
    QPushButton* benDelete = nullptr;
    // The row is picked by the name it shows, so the order of the partners does not matter.
    for (QFrame* row : partnerRows)
        if (textOf(row, "partnerName") == QStringLiteral("Ben"))
            benDelete = child<QPushButton>(row, "deletePartnerButton");
    ASSERT_NE(benDelete, nullptr);
    QTest::mouseClick(benDelete, Qt::LeftButton);
    reloadAndWait();
    EXPECT_EQ(screen->partners().size(), 1);
    // Only the first of the four rules was Ben's, so three remain.
    EXPECT_EQ(textOf(screen.get(), "rulesCardBadge"), QStringLiteral("3 Active"));
    EXPECT_EQ(rows("ruleRow").size(), 3);

    // Retiring a rule at once.
    QTest::mouseClick(child<QPushButton>(rows("ruleRow").at(0), "deleteRuleButton"), Qt::LeftButton);
    reloadAndWait();
    EXPECT_EQ(textOf(screen.get(), "rulesCardBadge"), QStringLiteral("2 Active"));
    // Four rules less Ben's and the one just deleted leaves 2, in the repository as well as on the
    // badge.
    EXPECT_EQ(repo.getRules().size(), 2);
}

TEST_F(ProfitSharingScreenTest, ProductScopeWithAnEmptyCatalogueHasNoTarget)
{
    repo.insertPartner(partnerNamed("Ana"));
    open();
    QTest::mouseClick(child<QPushButton>(screen.get(), "addRuleButton"), Qt::LeftButton);
    auto* d = openDialog<AddRuleDialog>();
    ASSERT_NE(d, nullptr);
    // With no products there are no categories to collect, yet the box still offers General.
    EXPECT_EQ(child<QComboBox>(d, "categoryBox")->currentText(), QStringLiteral("General"));
    child<QComboBox>(d, "scopeBox")->setCurrentIndex(3);
    // Choosing the product scope does not bring up the product box when there is nothing to put in
    // it.
    EXPECT_FALSE(child<QWidget>(d, "productBox")->isVisible());
    QTest::mouseClick(child<QPushButton>(d, "createButton"), Qt::LeftButton);
    reloadAndWait();
    const auto rules = repo.getRules();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].ruleScope, RuleScope::kProduct);
    // The rule is still created, with product scope but no target id, so code that reads rules
    // must not assume that this scope implies a target.
    EXPECT_FALSE(rules[0].targetId.has_value());
}

} // namespace

TEST_F(ProfitSharingScreenTest, AFailedLoadShowsItsErrorInsteadOfTheSpinner)
{
    // Has to exist before open() so that it covers the load. As a local it is gone at the end of
    // the test body, before TearDown runs.
    UnopenableDatabase unopenable;
    // open() waits for loading to end, so a failed load must also clear the loading state or the
    // wait would fail.
    open();
    auto* error = child<ErrorBox>(screen.get(), "stateError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    // Only the beginning is compared, because the text after the fixed part may vary with the
    // error; the full message is printed if the check fails.
    EXPECT_TRUE(error->message().startsWith(ProfitSharingScreen::kLoadFailed)) << error->message().toStdString();
    EXPECT_FALSE(child<QWidget>(screen.get(), "loadingSpinner")->isVisible());
}
