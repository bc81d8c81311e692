/*
 * Runs ProductRepository against the fixture's database and compares what it reads and writes with
 * literal values, with a second query or with the raw rows. Deleting a product only clears its
 * is_active flag, so several tests retire one and check which reads still see it: listings,
 * categories and lookups by code skip it, while code numbering and the unique code still count it.
 * Where a test checks a written timestamp, it moves the fake clock first.
 */
#include "support/store_fixture.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Keeps the order of the list, so a comparison of names checks the sorting as well as the
// selection.
QStringList names(const QList<Product>& products)
{
    QStringList out;
    for (const Product& p : products)
        out << p.name;
    return out;
}

class ProductRepositoryTest : public StoreTest {};

} // namespace

// The register's list and its mark in one pass: the same as the mark's own query, for every
// category, with edits made in another order than the names.
TEST_F(ProductRepositoryTest, ListAndItsMarkInOnePassMatchTheMarkQuery)
{
    addProduct("PRD-1001", "ice cube", "Ice");
    addProduct("PRD-1002", "Water 500ml", "Water");
    addProduct("PRD-1003", "Big Ice", "Ice");
    ProductRepository repo;
    // Raw SQL gives this row an updated_at of its own, apart from the times the repository writes.
    // "ice cube" sorts after "Big Ice", so the changed row is not the first of its list.
    db().execute(QStringLiteral("UPDATE products SET updated_at = '2027-01-02T03:04:05.678' WHERE code = 'PRD-1001'"));
    // Retires the only Water product. The search must find one, since at(0) and the dereferenced
    // id have no fallback.
    repo.deleteProduct(*repo.getProducts("Water", "").at(0).id);
    // Two unfiltered lists, one category with two rows and two empty lists: Water lost its only
    // product above, None never had one.
    for (const QString& category : {QString(), QStringLiteral("All"), QStringLiteral("Ice"), QStringLiteral("Water"),
                                    QStringLiteral("None")}) {
        // Made anew for each category, so a mark left by the previous one cannot satisfy the
        // comparison. The type of the second argument picks the overload: a ListMark is filled
        // along with the list, a QString is a search text.
        ProductRepository::ListMark mark;
        const QList<Product> list = repo.getProducts(category, mark);
        EXPECT_EQ(names(list), names(repo.getProducts(category, QString()))) << category.toStdString();
        EXPECT_EQ(mark, repo.listMark(category)) << category.toStdString();
    }
}

TEST_F(ProductRepositoryTest, SearchAndCategoryFilters)
{
    addProduct("PRD-1001", "ice cube", "Ice");
    addProduct("PRD-1002", "Water 500ml", "Water");
    addProduct("PRD-1003", "Big Ice", "Ice");
    addProduct("X 7", "Cola", "Drinks");
    // Name and category both say Ice, so this row would turn up in several cases below if a query
    // ignored is_active.
    const qint64 retired = addProduct("PRD-1004", "Ice retired", "Ice");
    ProductRepository repo;
    repo.deleteProduct(retired);

    // An empty or blank-only text switches its filter off, and so does the category "All". When
    // both are given, both must hold: "Water" with "ice" finds nothing, because the one Water
    // product has no "ice" in its name or code.
    const struct {
        QString category, search;
        QStringList want;
    } cases[] = {
        {"", "", {"Big Ice", "Cola", "Water 500ml", "ice cube"}}, // byte-wise: upper case first
        {"All", "", {"Big Ice", "Cola", "Water 500ml", "ice cube"}},
        {"   ", "   ", {"Big Ice", "Cola", "Water 500ml", "ice cube"}},
        {"Ice", "", {"Big Ice", "ice cube"}},
        {"", "ICE", {"Big Ice", "ice cube"}},           // LIKE ignores ASCII case
        {"", "prd-1002", {"Water 500ml"}},              // matches the code
        {"", " 7", {"Cola"}},                           // the blank is part of the search
        {"", " cube", {"ice cube"}},
        {"", "i_e", {"Big Ice", "ice cube"}},           // the user's _ is a wildcard
        {"", "5%m", {"Water 500ml"}},
        {"Water", "ice", {}},
        {"Ice", "'; DROP TABLE products; --", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(repo.getProducts(c.category, c.search)), c.want) << c.category.toStdString() << "|"
                                                                        << c.search.toStdString();
    // Five rows include the retired one, and show that the quoted search text was matched as a
    // value and not run as SQL.
    EXPECT_EQ(count("products"), 5);
}

TEST_F(ProductRepositoryTest, CategoriesAlwaysOfferGeneral)
{
    ProductRepository repo;
    EXPECT_EQ(repo.getCategories(), QStringList{"General"});

    const qint64 ice = addProduct("A", "a", "Ice");
    addProduct("B", "b", "Water");
    EXPECT_EQ(repo.getCategories(), (QStringList{"General", "Ice", "Water"}));

    // General is now a real category too, yet must appear once, at its sorted place between
    // Beverages and Ice.
    addProduct("C", "c", "Beverages");
    addProduct("D", "d", "General");
    EXPECT_EQ(repo.getCategories(), (QStringList{"Beverages", "General", "Ice", "Water"}));

    repo.deleteProduct(ice); // last active product of its category
    EXPECT_EQ(repo.getCategories(), (QStringList{"Beverages", "General", "Water"}));
    EXPECT_TRUE(repo.getProducts("Ice").isEmpty());

    // B was the only Water product, so Water leaves the list, and the null must not add a blank
    // entry.
    db().execute("UPDATE products SET category = NULL WHERE code = 'B'");
    EXPECT_EQ(repo.getCategories(), (QStringList{"Beverages", "General"}));
    EXPECT_EQ(repo.getProductByCode("B")->category, "General"); // a null category reads as General
}

TEST_F(ProductRepositoryTest, LookupByExactActiveCode)
{
    ProductRepository repo;
    const qint64 id = addProduct("Abc-1", "Soap");
    const qint64 old = addProduct("OLD", "Old soap");
    repo.deleteProduct(old);

    const auto found = repo.getProductByCode("Abc-1");
    // ASSERT and not EXPECT, as the lines below dereference the optional.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->name, "Soap");
    // Stricter than the search, which ignores ASCII case and matches parts: here another case or a
    // mere prefix finds nothing.
    EXPECT_FALSE(repo.getProductByCode("ABC-1"));
    EXPECT_FALSE(repo.getProductByCode("Abc-"));
    EXPECT_FALSE(repo.getProductByCode("OLD"));
}

TEST_F(ProductRepositoryTest, NextCodeFollowsNewestPrdCode)
{
    ProductRepository repo;
    EXPECT_EQ(repo.getNextProductCode(), "PRD-1001");

    const qint64 first = addProduct("PRD-1001", "a");
    repo.deleteProduct(first);
    EXPECT_EQ(repo.getNextProductCode(), "PRD-1002"); // the retired row still counts
    // Codes stay unique across retired rows, so a numbering that skipped those would propose a
    // code the insert refuses.
    EXPECT_THROW(addProduct("PRD-1001", "again"), AppError);

    addProduct("SKU-9999", "not a PRD code");
    EXPECT_EQ(repo.getNextProductCode(), "PRD-1002");

    // The cases build on each other, as each insert becomes the newest row. The digits of its code
    // are joined, raised by one and padded to four places: "PRD-12-B3" gives 123, so 0124; "PRD-X"
    // has none, so 0001; 99999 simply outgrows the padding.
    const struct { const char* code; const char* next; } cases[] = {
        {"PRD-0042", "PRD-0043"}, // newest, not largest
        {"PRD-X", "PRD-0001"},
        {"prd-7", "PRD-0008"},   // the prefix test ignores case
        {"PRD-12-B3", "PRD-0124"}, // every digit counts
        {"PRD-99999", "PRD-100000"},
    };
    for (const auto& c : cases) {
        addProduct(c.code, c.code);
        EXPECT_EQ(repo.getNextProductCode(), c.next) << c.code;
    }
}

TEST_F(ProductRepositoryTest, InsertUpdateAndRetire)
{
    ProductRepository repo;
    Product p;
    p.code = "PRD-1001";
    p.name = "Ice";
    p.description = "Tube ice";
    p.capitalPrice = 30;
    p.sellingPrice = 45.5;
    p.stockQuantity = 12;
    p.imagePath = "/tmp/ice.png";
    p.category = "Ice";
    const qint64 id = repo.insertProduct(p);

    // Without the step in time, a missing updated_at stamp could go unnoticed.
    clock->advanceDays(1);
    // An empty argument keeps the old value: only category and name change here, price and picture
    // are checked below to have survived.
    Product edited = repo.getProducts().first().copyWith("Frozen", {}, {}, {}, "Ice 2kg");
    EXPECT_EQ(repo.updateProduct(edited), 1);
    const Product back = *repo.getProductByCode("PRD-1001");
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.name, "Ice 2kg");
    EXPECT_EQ(back.category, "Frozen");
    EXPECT_EQ(back.imagePath, "/tmp/ice.png");
    EXPECT_EQ(back.sellingPrice, 45.5);
    EXPECT_EQ(back.updatedAt, tavrin::now());
    EXPECT_EQ(back.createdAt, p.createdAt);

    // An id without a row is no error: both calls report 0 changed rows.
    Product ghost = back;
    ghost.id = 999;
    EXPECT_EQ(repo.updateProduct(ghost), 0);
    EXPECT_EQ(repo.deleteProduct(999), 0);

    clock->advanceDays(1);
    EXPECT_EQ(repo.deleteProduct(id), 1);
    // Read by plain SQL, because the repository's own reads no longer return a retired row.
    const auto row = db().queryOne("SELECT * FROM products WHERE id = ?", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("is_active").toInt(), 0);
    EXPECT_EQ(row->value("updated_at").toString(), toIsoLocal(tavrin::now()));
    EXPECT_EQ(row->value("image_path").toString(), "/tmp/ice.png");
    EXPECT_TRUE(repo.getProducts().isEmpty());
}

TEST_F(ProductRepositoryTest, ListingReadsColumnsAsTheRecordReadsARow)
{
    // Rows written outside the app: no category, a price stored as an integer, an edited product,
    // stock as a real, a picture and a description.
    const QString at = QStringLiteral("2026-03-15T09:00:00.000");
    db().execute("INSERT INTO products (code, name, description, capital_price, selling_price, stock_quantity, "
                 "image_path, category, is_active, created_at, updated_at) VALUES "
                 "('A', 'Alpha', 'cold', 5, 7.5, 3, '/p/a.png', NULL, 1, ?, ?), "
                 "('B', 'Beta', NULL, 1.25, 2, 4.9, NULL, 'Ice', 1, ?, '2026-04-01T10:30:00.500')",
                 {at, at, at});
    const QList<Product> listed = ProductRepository().getProducts("All", "");
    // Same filter and order as the listing, so index i means the same product in both results.
    const Rows rows = db().query("SELECT * FROM products WHERE is_active = 1 ORDER BY name ASC");
    ASSERT_EQ(listed.size(), 2);
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Product want = Product::fromMap(rows[size_t(i)]);
        const Product& got = listed[i];
        EXPECT_EQ(got.toMap().values(), want.toMap().values()) << i;
        EXPECT_EQ(got.createdAt, want.createdAt);
        EXPECT_EQ(got.updatedAt, want.updatedAt);
    }
    EXPECT_EQ(listed[0].category, "General");
    // The stored 4.9 is cut, not rounded, to 4.
    EXPECT_EQ(listed[1].stockQuantity, 4);
    EXPECT_EQ(listed[1].updatedAt, QDateTime(QDate(2026, 4, 1), QTime(10, 30, 0, 500)));

    // A row the record cannot read fails the listing with the record's message.
    db().execute("INSERT INTO products (code, name, capital_price, selling_price, created_at, updated_at) "
                 "VALUES (X'3132', 'Gamma', 1, 2, ?, ?)",
                 {at, at});
    // X'..' stores the code as a blob, which does not pass as a text. A try block is used because
    // the message matters too; an exception of another type would leave it and fail the test.
    try {
        ProductRepository().getProducts("All", "");
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Field \"code\" is missing or not a text");
    }
}
