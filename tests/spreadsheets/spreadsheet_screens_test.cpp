// The spreadsheet pieces as a user meets them: the import preview on the Products screen (with
// the column step when the headers say too little) and the report's spreadsheet button.
#include "support/back_office_fixture.h"

#include "core/widgets/snack_bar.h"
#include "features/products/screens/product_list_screen.h"
#include "features/products/widgets/product_list_model.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/widgets/catalog_import_dialog.h"
#include "features/spreadsheets/widgets/import_preview_model.h"
#include "features/spreadsheets/widgets/report_spreadsheet_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The file is closed on return, so the dialog can read the whole of it from the path.
QString writeCsv(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(testHome()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Drives the real Products screen. A test adds its products, calls open, and then startImport,
// which clicks the import button and hands back the dialog once the file is read.
class SpreadsheetScreensTest : public BackOfficeFixture {
protected:
    void SetUp() override
    {
        BackOfficeFixture::SetUp();
        // The grouping in texts such as "1,996 new" follows the default locale, so without this
        // the expected texts would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as the program sets it
    }
    void TearDown() override
    {
        // The screen has to go before the base class takes its fixture down. Left to the member's
        // destructor, it would outlive TearDown.
        screen.reset();
        BackOfficeFixture::TearDown();
    }
    // Waits until the window is shown and the first load is over, so later row counts are not
    // mixed up with a list still being filled.
    void open()
    {
        screen = std::make_unique<ProductListScreen>();
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    }
    // The picker's answer is set before the click, because the click is what asks for a file. The
    // checks are EXPECTs because gtest's ASSERTs work only in functions that return void. The
    // result may therefore be null, and each test asserts on it first.
    CatalogImportDialog* startImport(const QString& path)
    {
        picker->answer = path;
        QTest::mouseClick(child<QPushButton>(screen.get(), "importSpreadsheetButton"), Qt::LeftButton);
        auto* dialog = openDialog<CatalogImportDialog>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(waitUntil([dialog] { return !dialog->isReading(); }, 20000));
        }
        return dialog;
    }
    std::unique_ptr<ProductListScreen> screen;
};

TEST_F(SpreadsheetScreensTest, PreviewShowsEveryRowAndBadOnesBeforeAnythingIsWritten)
{
    addProduct(makeProduct("OLD-1", "Old Tea", 1, 2, 3, "Drinks"));
    QByteArray text("code,name,price,stock\r\nOLD-1,Old Tea,25,4\r\n");
    for (int i = 0; i < 2000; ++i) {
        // True for i = 7, 507, 1007 and 1507: four bad prices, which leave 1996 new items. With
        // OLD-1 the file has 2001 rows.
        if (i % 500 == 7)
            text += "N-" + QByteArray::number(i) + ",Bad " + QByteArray::number(i) + ",abc,1\r\n";
        else
            text += "N-" + QByteArray::number(i) + ",Item " + QByteArray::number(i) + ",12.5,3\r\n";
    }
    open();
    CatalogImportDialog* dialog = startImport(writeCsv(QStringLiteral("items.csv"), text));
    ASSERT_NE(dialog, nullptr);
    // Page 2 is the preview and page 1 the column step, which these headers make unnecessary.
    EXPECT_EQ(dialog->pages()->currentIndex(), 2);
    EXPECT_EQ(textOf(dialog, "importSummary"), QStringLiteral("1,996 new, 1 to update, 4 skipped"));
    EXPECT_EQ(dialog->model()->rowCount(), 2001);
    EXPECT_EQ(screen->model()->rowCount(), 1) << "nothing written yet";

    child<QCheckBox>(dialog, "onlyProblems")->setChecked(true);
    ASSERT_EQ(dialog->filter()->rowCount(), 4);
    const QModelIndex problem = dialog->filter()->index(0, ImportPreviewModel::Problem);
    EXPECT_EQ(problem.data().toString(), CatalogImportService::kNotNumber.arg(QStringLiteral("Price"), QStringLiteral("abc")));
    // The header is record 1, OLD-1 is 2 and N-0 is 3, so N-7 is 10. The filtered view keeps the
    // number from the file instead of counting its own rows.
    EXPECT_EQ(dialog->filter()->index(0, ImportPreviewModel::RowNumber).data().toString(), QStringLiteral("10"));

    auto* import = child<QPushButton>(dialog, "importButton");
    // 1996 new and 1 update: the button counts what will be written, without the four skipped
    // rows. The checked filter changes what is shown, not what is imported.
    EXPECT_EQ(import->text(), QStringLiteral("Import 1,997 Products"));
    QTest::mouseClick(import, Qt::LeftButton);
    // The list reloads after the import, so both are awaited: the new count and no load still
    // pending. The count is 1997 because OLD-1 was there before and is only updated.
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowCount() == 1997 && screen->pendingLoads() == 0; }, 20000));
    // Looked up from the window, as the message need not be a child of the screen.
    auto* snack = screen->window()->findChild<SnackBar*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("1,996 added, 1 updated, 4 skipped"));
}

TEST_F(SpreadsheetScreensTest, UnknownHeadersAskForTheColumnsFirst)
{
    open();
    CatalogImportDialog* dialog =
        startImport(writeCsv(QStringLiteral("odd.csv"), "Artikel;Bezeichnung;Preis\nA-1;Tee;12,50\nA-2;Brot;3\n"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pages()->currentIndex(), 1) << "the mapping step comes first";
    const QList<QComboBox*> boxes = dialog->columnBoxes();
    // One box for each import field, in the order of ImportField, so the enum value serves as the
    // index.
    ASSERT_EQ(boxes.size(), kImportFieldCount);
    // An item's index is the column's number counted from 1, so item 0 stands for no column. This
    // differs from ColumnMapping, where the first column is 0.
    EXPECT_EQ(boxes.at(int(ImportField::Name))->itemText(2), QStringLiteral("Column 2: Bezeichnung"));
    // Without a name or code column the step stays.
    QTest::mouseClick(child<QPushButton>(dialog, "useColumnsButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->pages()->currentIndex(), 1);
    boxes.at(int(ImportField::Code))->setCurrentIndex(1);
    boxes.at(int(ImportField::Name))->setCurrentIndex(2);
    boxes.at(int(ImportField::Price))->setCurrentIndex(3);
    QTest::mouseClick(child<QPushButton>(dialog, "useColumnsButton"), Qt::LeftButton);
    // Accepting the columns reads the file again with the new mapping, so the page number alone is
    // not enough: wait for the reading to end as well.
    ASSERT_TRUE(waitUntil([dialog] { return !dialog->isReading() && dialog->pages()->currentIndex() == 2; }));
    EXPECT_EQ(textOf(dialog, "importSummary"), QStringLiteral("2 new, 0 to update, 0 skipped"));
    // The file has 12,50 with a decimal comma, and the preview shows the number it was read as, in
    // the program's own locale.
    EXPECT_EQ(dialog->model()->index(0, ImportPreviewModel::Price).data().toString(), QStringLiteral("12.50"));
    QTest::mouseClick(child<QPushButton>(dialog, "importButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowCount() == 2 && screen->pendingLoads() == 0; }));
}

TEST_F(SpreadsheetScreensTest, ReportButtonWritesTheChosenFormat)
{
    // The button asks this function for the range, so it needs no link to a report screen.
    ReportSpreadsheetButton button([] { return std::pair{QDate(2026, 3, 1), QDate(2026, 3, 31)}; });
    button.show();
    QStringList written;
    QObject::connect(&button, &ReportSpreadsheetButton::exported, [&written](const QString& p) { written << p; });
    const QString csv = QDir(testHome()).filePath(QStringLiteral("march.csv"));
    button.exportTo(csv);
    // exportTo returns before the file is finished. The second export starts only once the button
    // is free again.
    ASSERT_TRUE(waitUntil([&] { return !button.isBusy(); }));
    // A name without an ending gets .xlsx added, and the signal carries the completed path rather
    // than the one passed in.
    button.exportTo(QDir(testHome()).filePath(QStringLiteral("march")));
    ASSERT_TRUE(waitUntil([&] { return !button.isBusy(); }));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(1), QDir(testHome()).filePath(QStringLiteral("march.xlsx")));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF" "Transactions\r\n"));
    QFile x(written.at(1));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // A workbook is a zip archive, and those begin with PK, so this tells it from a CSV that
    // merely has the other name.
    EXPECT_TRUE(x.read(2) == "PK");
}

} // namespace
