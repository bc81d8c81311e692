#pragma once

#include <QString>

namespace tavrin {

class SqliteDatabase;

// Fills a database with a demo sari-sari shop: the catalogue, partners with links and a rule
// of every scope, and three weeks of closed shifts with sales (cash, GCash, Maya, a few voided)
// written through the same repositories as the register. Run again, it adds only what is
// missing: taken product codes and partner names stay, and history is made only once.
struct DemoShopSummary {
    int productsAdded = 0;
    int partnersAdded = 0;
    int rulesAdded = 0;
    int shiftsAdded = 0;
    int salesAdded = 0;
    int salesVoided = 0;
};

// `largeCatalogue` adds 100,000 generated products (load testing).
DemoShopSummary fillDemoShop(SqliteDatabase& db, bool largeCatalogue);

} // namespace tavrin
