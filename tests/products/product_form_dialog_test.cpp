/*
 * Drives the product add and edit dialog through its own widgets and checks both what it shows and
 * what ends up in the store. A test opens a dialog, fills fields found by object name, clicks
 * save, then waits for the save callback or for an error, since a save need not be finished when
 * the click returns. Stored values are read back through ProductRepository, not from the dialog.
 * The fixture tracks one dialog and one save counter per test, so a test must be done with a
 * dialog before it opens another.
 */
#include "support/back_office_fixture.h"

#include "core/errors.h"
#include "core/widgets/error_box.h"
#include "features/products/widgets/product_form_dialog.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class ProductFormTest : public BackOfficeFixture {
protected:
    void TearDown() override
    {
        // The dialog goes before the base fixture is torn down, because its callback points into
        // this fixture. If it has already destroyed itself the QPointer is null, and deleting null
        // does nothing.
        delete dialog.data();
        BackOfficeFixture::TearDown();
    }
    // Without a product the dialog opens for adding, with one it opens for editing. The tracked
    // pointer is overwritten, so TearDown() deletes only the dialog opened last.
    ProductFormDialog* open(std::optional<Product> product = std::nullopt)
    {
        dialog = new ProductFormDialog(product, [this] { ++saved; }, nullptr);
        dialog->show();
        return dialog;
    }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(dialog.data(), name); }
    // The defaults for stock and category equal what a new form already shows, so a test that
    // passes only four values leaves those two as they were.
    void fill(const QString& code, const QString& name, const QString& capital, const QString& selling,
              const QString& stock = QStringLiteral("0"), const QString& category = QStringLiteral("General"))
    {
        edit("codeField")->setText(code);
        edit("nameField")->setText(name);
        edit("capitalField")->setText(capital);
        edit("sellingField")->setText(selling);
        edit("stockField")->setText(stock);
        edit("categoryField")->setText(category);
    }
    void clickSave() { QTest::mouseClick(child<QPushButton>(dialog.data(), "saveButton"), Qt::LeftButton); }
    // The message counts only while the box is visible; a hidden box reads as no error. The dialog
    // must still exist when this is called.
    QString error() { return dialog->errorBox()->isVisible() ? dialog->errorBox()->message() : QString(); }

    // Turns null by itself when the dialog is destroyed, which lets a test ask after a save
    // whether it is still there.
    QPointer<ProductFormDialog> dialog;
    // Runs on across all dialogs of one test and is not reset by open(), so later saves are
    // awaited as 2, 3 and so on.
    int saved = 0;
};

TEST_F(ProductFormTest, ProposesTheNextCodeOnlyIntoAnEmptyField)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add New Product"));
    EXPECT_EQ(edit("stockField")->text(), QStringLiteral("0"));
    EXPECT_EQ(edit("categoryField")->text(), QStringLiteral("General"));
    // The code is proposed some time after the dialog opens, so the field has to be polled.
    ASSERT_TRUE(waitUntil([&] { return !edit("codeField")->text().isEmpty(); }));
    EXPECT_EQ(edit("codeField")->text(), QStringLiteral("PRD-1001"));
    // Removed by hand because the next open() reuses the pointer.
    delete dialog.data();

    // Typing before the proposal arrives wins.
    addProduct(makeProduct("PRD-0042", "Hand typed", 1, 2));
    open();
    edit("codeField")->setText(QStringLiteral("MY-1")); // before the proposal is in
    // Gives the late proposal its chance to arrive; without this wait the check below would pass
    // even if the proposal replaced typed text.
    settle();
    EXPECT_EQ(edit("codeField")->text(), QStringLiteral("MY-1"));
}

// Rows with several faults show the order: a blank name with prices "x" and "y" reports the
// required fields, and -1 for both prices reports the capital. Text that is only spaces counts as
// missing.
TEST_F(ProductFormTest, ValidatesInOrderAndStopsAtTheFirstFailure)
{
    struct Case {
        const char* code;
        const char* name;
        const char* capital;
        const char* selling;
        QString expected;
    };
    const Case cases[] = {
        {"   ", "Ice", "1", "2", ProductFormDialog::kErrorRequired},
        {"ICE-1", "  ", "x", "y", ProductFormDialog::kErrorRequired},
        {"ICE-1", "Ice", "abc", "2", ProductFormDialog::kErrorCapital},
        {"ICE-1", "Ice", "", "2", ProductFormDialog::kErrorCapital},
        {"ICE-1", "Ice", "-1", "-1", ProductFormDialog::kErrorCapital},
        {"ICE-1", "Ice", "10", "-1", ProductFormDialog::kErrorSelling},
        {"ICE-1", "Ice", "10", "", ProductFormDialog::kErrorSelling},
    };
    open();
    // Lets the code proposal come in before the cases start writing the code field.
    settle();
    // All cases share one dialog, since a rejected save leaves it open for the next attempt.
    for (const Case& c : cases) {
        fill(QString::fromLatin1(c.code), QString::fromLatin1(c.name), QString::fromLatin1(c.capital),
             QString::fromLatin1(c.selling));
        clickSave();
        EXPECT_EQ(error(), c.expected) << c.code << "|" << c.name << "|" << c.capital << "|" << c.selling;
        // A rejected form must not be left in the saving state, or the next case could not be
        // submitted.
        EXPECT_FALSE(dialog->isSaving());
    }
    // The last case left the selling price error showing; comparing it with a literal pins the
    // wording behind the constant.
    EXPECT_EQ(error(), QStringLiteral("Please provide a valid Selling Price"));
    EXPECT_TRUE(ProductRepository().getProducts().isEmpty());

    // Capital 0 and price 0 are accepted.
    fill(QStringLiteral("FREE-1"), QStringLiteral("Free sample"), QStringLiteral("0"), QStringLiteral("0"));
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    // After a good save the dialog may be hidden or already destroyed, and both are fine. The null
    // test comes first so that a destroyed dialog is not dereferenced.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(ProductFormTest, StockAndCategoryAreReadAsStored)
{
    struct Case {
        const char* stock;
        const char* category;
        qint64 expectedStock;
        const char* expectedCategory;
    };
    // Stock that is not a whole number becomes 0 instead of an error, so "12.5" is neither rounded
    // nor cut to 12. Negative stock is kept, spaces around a value are dropped, and an empty
    // category becomes "General".
    const Case cases[] = {{"12.5", "", 0, "General"},
                          {"lots", "  Ice ", 0, "Ice"},
                          {"-3", "Water", -3, "Water"},
                          {" 7 ", "Water", 7, "Water"}};
    int n = 0;
    for (const Case& c : cases) {
        open();
        settle();
        // The counter makes each code unique and is also the number of saves expected so far, so
        // it must go up exactly once per case.
        const QString code = QStringLiteral("STK-%1").arg(++n);
        // The spaces around name and capital are deliberate: " Item 1 " must be stored as "Item 1"
        // and " 1.50 " as 1.5.
        fill(code, QStringLiteral(" Item %1 ").arg(n), QStringLiteral(" 1.50 "), QStringLiteral("2"),
             QString::fromLatin1(c.stock), QString::fromLatin1(c.category));
        clickSave();
        ASSERT_TRUE(waitUntil([&] { return saved == n; })) << c.stock;
        const auto stored = ProductRepository().getProductByCode(code);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->stockQuantity, c.expectedStock) << c.stock;
        EXPECT_EQ(stored->category, QString::fromLatin1(c.expectedCategory));
        EXPECT_EQ(stored->name, QStringLiteral("Item %1").arg(n));
        EXPECT_DOUBLE_EQ(stored->capitalPrice, 1.5);
        // An empty QString equals a null one, so this accepts either.
        EXPECT_EQ(stored->description, QString());
        EXPECT_FALSE(stored->imagePath.has_value());
        flushDeletes();
    }
}

// QLineEdit puts the cursor at the end when text is set, which scrolls a long text to its tail.
// The dialog therefore has to move the cursor back to 0 in each field. The product is only shown
// and never saved.
TEST_F(ProductFormTest, AnEditedProductsLongNameShowsItsStart)
{
    Product p;
    p.id = 1;
    p.code = QStringLiteral("MT-LARGE-PREMIUM-BROWN-SUGAR-0001");
    p.name = QStringLiteral("Brown Sugar Milk Tea Large Premium with Pearls and Cream Cheese");
    p.category = QStringLiteral("Beverages and Milk Teas of the Season");
    open(p);
    settle();
    for (const char* name : {"codeField", "nameField", "categoryField"}) {
        EXPECT_EQ(edit(name)->cursorPosition(), 0) << name;
        // The first letter is drawn at the field's left, not scrolled out of view.
        EXPECT_LT(edit(name)->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit(name)->width() / 4) << name;
    }
}

TEST_F(ProductFormTest, MarginBoxFollowsThePrices)
{
    open();
    struct Case {
        const char* capital;
        const char* selling;
        const char* text;
        bool negative;
    };
    // The percentage is taken from the selling price: 100 - 80 = 20, and 20 / 100 is 20.0%. A
    // selling price of 0 gives 0.0% instead of a division by zero, though the amount still shows
    // the loss. Empty or unreadable prices count as 0.
    const Case cases[] = {{"80", "100", "PHP 20.00 (20.0%)", false},
                          {"120", "100", "PHP -20.00 (-20.0%)", true},
                          {"30", "0", "PHP -30.00 (0.0%)", true},
                          {"", "abc", "PHP 0.00 (0.0%)", false},
                          {"0", "1000000", "PHP 1000000.00 (100.0%)", false}};
    for (const Case& c : cases) {
        edit("capitalField")->setText(QString::fromLatin1(c.capital));
        edit("sellingField")->setText(QString::fromLatin1(c.selling));
        EXPECT_EQ(textOf(dialog.data(), "marginValue"), QString::fromLatin1(c.text));
        // A property that was never set also reads as false, so it is the two rows expecting true
        // that prove the box sets it. A margin of exactly 0 is not negative.
        EXPECT_EQ(child<QWidget>(dialog.data(), "marginBox")->property("negative").toBool(), c.negative) << c.text;
    }
    EXPECT_EQ(textOf(dialog.data(), "marginCaption"), QStringLiteral("Unit Profit Margin:"));
}

TEST_F(ProductFormTest, ARetiredProductsCodeFailsWithTheDatabaseText)
{
    Product old = addProduct(makeProduct("PRD-1001", "Old", 1, 2));
    // Deleting a product takes it out of use but leaves its code taken, as the failing insert
    // below shows.
    ProductRepository().deleteProduct(*old.id);
    // The text the store gives for the same insert, whatever it is, follows the prefix whole.
    QString storeText;
    try {
        ProductRepository().insertProduct(makeProduct("PRD-1001", "Again", 1, 2));
    } catch (const std::exception& e) {
        storeText = errorText(e);
    }
    // Had the insert gone through, the text would be empty and the test would stop here.
    ASSERT_TRUE(storeText.contains(QStringLiteral("UNIQUE constraint failed: products.code"))) << storeText.toStdString();

    open();
    // The proposal is 1002 and not 1001, so the retired product still counts. Waiting for it also
    // keeps it from arriving after the fields are filled.
    ASSERT_TRUE(waitUntil([&] { return edit("codeField")->text() == QStringLiteral("PRD-1002"); }));
    fill(QStringLiteral("PRD-1001"), QStringLiteral("New ice"), QStringLiteral("5"), QStringLiteral("8"));
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }));
    EXPECT_EQ(error(), QStringLiteral("Failed to save product: ") + storeText);
    // After a failed save the form must be ready for another try: button enabled with its usual
    // label, input kept, dialog open, callback not called.
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(child<QPushButton>(dialog.data(), "saveButton")->isEnabled());
    EXPECT_EQ(child<QPushButton>(dialog.data(), "saveButton")->text(), QStringLiteral("Save Product"));
    EXPECT_EQ(edit("nameField")->text(), QStringLiteral("New ice"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(saved, 0);
}

TEST_F(ProductFormTest, PictureIsChosenKeptOrRemoved)
{
    const QString picture = testHome() + QStringLiteral("/ice.png");
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));

    // Adding with a picture from the picker; a cancelled picker changes nothing.
    open();
    settle();
    picker->answer = std::nullopt;
    QTest::mouseClick(child<QWidget>(dialog.data(), "pictureBox"), Qt::LeftButton);
    // Proves the click did reach the picker, so the unchanged picture is due to the cancel and not
    // to a missed click.
    EXPECT_EQ(picker->asked, 1);
    EXPECT_FALSE(dialog->picturePath().has_value());
    EXPECT_FALSE(child<QWidget>(dialog.data(), "removeImageButton")->isVisible());
    picker->answer = picture;
    QTest::mouseClick(child<QWidget>(dialog.data(), "pictureBox"), Qt::LeftButton);
    EXPECT_EQ(dialog->picturePath(), picture);
    EXPECT_TRUE(child<QWidget>(dialog.data(), "removeImageButton")->isVisible());
    fill(QStringLiteral("PIC-1"), QStringLiteral("Pictured"), QStringLiteral("1"), QStringLiteral("2"));
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    // This copy carries the stored id and picture path and is what the edit dialogs below are
    // opened with.
    Product stored = *ProductRepository().getProductByCode(QStringLiteral("PIC-1"));
    EXPECT_EQ(stored.imagePath, picture);
    flushDeletes();

    // Editing without touching the picture keeps it, even when its file is gone.
    QFile::remove(picture);
    open(stored);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Product"));
    EXPECT_EQ(child<QPushButton>(dialog.data(), "saveButton")->text(), QStringLiteral("Update Changes"));
    // Prices are filled in with two decimals, so a stored 1 is shown as "1.00".
    EXPECT_EQ(edit("capitalField")->text(), QStringLiteral("1.00"));
    edit("nameField")->setText(QStringLiteral("Pictured 2"));
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved == 2; }));
    stored = *ProductRepository().getProductByCode(QStringLiteral("PIC-1"));
    EXPECT_EQ(stored.name, QStringLiteral("Pictured 2"));
    EXPECT_EQ(stored.imagePath, picture);
    flushDeletes();

    // "Remove Image" and save: no picture.
    open(stored);
    // The image file is gone by now, yet the button must still clear the stored path.
    QTest::mouseClick(child<QPushButton>(dialog.data(), "removeImageButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->picturePath().has_value());
    clickSave();
    ASSERT_TRUE(waitUntil([&] { return saved == 3; }));
    stored = *ProductRepository().getProductByCode(QStringLiteral("PIC-1"));
    EXPECT_FALSE(stored.imagePath.has_value());
}

} // namespace
