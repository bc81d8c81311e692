#pragma once

#include <QDate>
#include <QString>

namespace tavrin::bench {

// A busy shop's year: 100,000 products in 40 categories, one shift a day and 300 sales a day
// with 1-6 lines each for 365 days from firstDay(), 30 partners with 100 rules of every scope
// and type, and partner-product links. Deterministic (fixed seed).
struct ShopShape {
    int products = 100000;
    int categories = 40;
    int days = 365;
    int salesPerDay = 300;
    int partners = 30;
    int rules = 100;
    int linksPerPartner = 40;
};

struct ShopStats {
    qint64 products = 0;
    qint64 shifts = 0;
    qint64 sales = 0;
    qint64 saleLines = 0;
    qint64 rules = 0;
    qint64 links = 0;
    double generateSeconds = 0.0;
};

QDate firstDay(); // 2026-01-01

// Fills the database of DatabaseHelper::instance() (which must still be empty) with the shop
// in one transaction of prepared bulk inserts. The first call generates; later calls in the
// same process return the cached result and leave the file as it is.
const ShopStats& busyShopDatabase(const ShopShape& shape = {});

} // namespace tavrin::bench
