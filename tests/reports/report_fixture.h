/*
 * Gives back-office tests a known starting point. Before each test the fixture resets the database
 * and settings, pins the clock, swaps in a printer that keeps jobs in memory and inserts two
 * products whose ids the sale helper reuses. A test opens a shift, passes its id on to record a
 * sale, then drives widgets found by object name or dialog type. Teardown deletes leftover dialogs
 * and waits for background work before the clock is removed.
 */
#pragma once

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/platform/plugins.h"
#include "features/products/models/product.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/models/sale.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

// Records print jobs instead of opening the system dialog.
class RecordingPrinter : public PrintPlugin {
public:
    QStringList jobNames;
    QList<QByteArray> documents;
    void printDocument(QWidget*, const PageFormat&, const QString& jobName, std::function<QByteArray()> producer,
                       std::function<void(bool, QString)> done) override
    {
        jobNames.append(jobName);
        // The producer runs here, on the calling thread, so the bytes exist before success is
        // reported. Both lists grow by one entry per job, so equal indexes mean the same job.
        documents.append(producer());
        // An empty callback is allowed; otherwise the job is reported as done with no error text.
        if (done)
            done(true, QString());
    }
};

// A fresh store with the clock at 2026-03-15 10:00, two products and a printer that records.
class BackOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        freshSettings();
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        Clock::install(clock);
        printer = std::make_shared<RecordingPrinter>();
        plugins().setPrinter(printer);
        rice = addProduct(QStringLiteral("R-1"), QStringLiteral("Rice 1kg"), 40.0, 50.0);
        soap = addProduct(QStringLiteral("S-1"), QStringLiteral("Soap"), 15.0, 25.0);
    }
    void TearDown() override
    {
        // Dialogs left open by a failed expectation must not leak into the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        // Background work drains while the fixed clock is still installed, so a late task does not
        // run without it.
        async::waitForIdle();
        Clock::install(nullptr);
    }

    static qint64 addProduct(const QString& code, const QString& name, double capital, double price)
    {
        Product p;
        p.code = code;
        p.name = name;
        p.category = QStringLiteral("General");
        p.capitalPrice = capital;
        p.sellingPrice = price;
        p.stockQuantity = 100;
        return ProductRepository().insertProduct(p);
    }

    qint64 openShift(const QString& cashier = QStringLiteral("Ana"), double startingCash = 1000.0)
    {
        return ShiftRepository().startShift(cashier, QString(), startingCash);
    }

    // A cash sale at the clock's time: `riceQty` rice and `soapQty` soap.
    qint64 sell(qint64 shiftId, qint64 riceQty, qint64 soapQty = 0, const QString& method = PaymentMethod::kCash,
                std::optional<QString> customer = std::nullopt)
    {
        QList<SaleItem> items;
        // Code, name and prices repeat those given to addProduct in SetUp, so change both places
        // together.
        if (riceQty > 0)
            items.append(SaleItem::line(rice, QStringLiteral("R-1"), QStringLiteral("Rice 1kg"), 40.0, 50.0, riceQty));
        if (soapQty > 0)
            items.append(SaleItem::line(soap, QStringLiteral("S-1"), QStringLiteral("Soap"), 15.0, 25.0, soapQty));
        // Sums the line subtotals: 2 rice and 1 soap make 2 x 50 + 1 x 25 = 125, the figure
        // several dialog tests expect.
        double total = 0;
        for (const SaleItem& i : items)
            total += i.lineSubtotal;
        return SaleRepository().processSale(customer, items, method, std::nullopt, shiftId, total, 0.0);
    }

    template <class T>
    static T* find(QWidget* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }

    // The one open top-level dialog of type T, or null.
    template <class T>
    static T* openDialog()
    {
        // Hidden dialogs are passed over, so one that was closed but not yet deleted is not
        // returned.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<RecordingPrinter> printer;
    qint64 rice = 0;
    qint64 soap = 0;
};

} // namespace tavrin::test
