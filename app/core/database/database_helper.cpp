/*
 * Builds, upgrades and guards the SQLite file behind the program. A first call to database() goes
 * through openAt(), which makes the folder, probes for write access, compares the file's
 * user_version with kSchemaVersion, brings the schema up to date and then adds the speed-only
 * indexes. The open connection is owned by m_db under m_openMutex and mirrored in the atomic
 * m_open, so later calls need no lock. close() and resetForTesting() clear both, and only the
 * latter lets database() open the file again.
 */
#include "database_helper.h"

#include "core/audit/audit_log.h"
#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

namespace tavrin {

namespace {

// This text serves new files only. A column added here does not reach an existing database, which
// needs its own step in upgradeSchema() and a higher kSchemaVersion.
const char* const kCreateProducts = R"(CREATE TABLE products (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  description TEXT,
  capital_price REAL NOT NULL DEFAULT 0.0,
  selling_price REAL NOT NULL DEFAULT 0.0,
  stock_quantity INTEGER NOT NULL DEFAULT 0,
  image_path TEXT,
  category TEXT DEFAULT 'General',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// actual_cash, cash_difference and closed_at have no default, so they stay NULL until something
// writes them, while expected_cash starts at 0.0.
const char* const kCreateShifts = R"(CREATE TABLE shifts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cashier_name TEXT NOT NULL,
  starting_cash REAL NOT NULL DEFAULT 0.0,
  expected_cash REAL DEFAULT 0.0,
  actual_cash REAL,
  cash_difference REAL,
  status TEXT NOT NULL DEFAULT 'OPEN',
  opened_at TEXT NOT NULL,
  closed_at TEXT,
  notes TEXT
))";

// With foreign keys enforced, RESTRICT refuses to delete a shift that still has sales, so sales
// must go first, as resetTransactionData() does.
const char* const kCreateSales = R"(CREATE TABLE sales (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_number TEXT NOT NULL UNIQUE,
  shift_id INTEGER NOT NULL,
  customer_name TEXT,
  priority_number INTEGER,
  subtotal REAL NOT NULL,
  discount_amount REAL NOT NULL DEFAULT 0.0,
  total_amount REAL NOT NULL,
  total_cost REAL NOT NULL,
  net_profit REAL NOT NULL,
  payment_method TEXT NOT NULL,
  amount_tendered REAL NOT NULL,
  change_amount REAL NOT NULL DEFAULT 0.0,
  status TEXT NOT NULL DEFAULT 'COMPLETED',
  created_at TEXT NOT NULL,
  FOREIGN KEY (shift_id) REFERENCES shifts(id) ON DELETE RESTRICT
))";

// product_id has no foreign key and the code, name, cost and price are columns of the line itself,
// so a sold line stays readable after its product row is gone.
const char* const kCreateSaleItems = R"(CREATE TABLE sale_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sale_id INTEGER NOT NULL,
  product_id INTEGER,
  product_code TEXT NOT NULL,
  product_name TEXT NOT NULL,
  unit_capital REAL NOT NULL,
  unit_price REAL NOT NULL,
  quantity INTEGER NOT NULL,
  line_subtotal REAL NOT NULL,
  line_cost REAL NOT NULL,
  line_profit REAL NOT NULL,
  FOREIGN KEY (sale_id) REFERENCES sales(id) ON DELETE CASCADE
))";

const char* const kCreatePartners = R"(CREATE TABLE partners (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  contact TEXT,
  notes TEXT,
  is_active INTEGER NOT NULL DEFAULT 1
))";

// Only partner_id is tied to another table. target_id carries no foreign key, so the database does
// not notice when the row it points to disappears.
const char* const kCreateRules = R"(CREATE TABLE profit_sharing_rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  partner_id INTEGER NOT NULL,
  rule_scope TEXT NOT NULL,
  target_id INTEGER,
  category_name TEXT,
  calculation_type TEXT NOT NULL,
  share_value REAL NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  FOREIGN KEY (partner_id) REFERENCES partners(id) ON DELETE CASCADE
))";

// The two keys differ on purpose of deletion: log rows go with their sale line, but a partner who
// still has log rows cannot be deleted while foreign keys are enforced.
const char* const kCreateLogs = R"(CREATE TABLE profit_sharing_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sale_item_id INTEGER NOT NULL,
  partner_id INTEGER NOT NULL,
  share_amount REAL NOT NULL,
  calculation_details TEXT,
  created_at TEXT NOT NULL,
  FOREIGN KEY (sale_item_id) REFERENCES sale_items(id) ON DELETE CASCADE,
  FOREIGN KEY (partner_id) REFERENCES partners(id) ON DELETE RESTRICT
))";

// Shifts that a merge brought from another device. Such a shift keeps the status it had there
// (it may still be open on that till), so this device must never take it for its own.
const char* const kCreateReceivedShifts = R"(CREATE TABLE IF NOT EXISTS received_shifts (
  shift_id INTEGER PRIMARY KEY,
  FOREIGN KEY (shift_id) REFERENCES shifts(id) ON DELETE CASCADE
))";

// The activity log and the staff stay on this device: no bundle carries them.
const char* const kCreateAuditLog = R"(CREATE TABLE IF NOT EXISTS audit_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at TEXT NOT NULL,
  device TEXT NOT NULL,
  person TEXT NOT NULL DEFAULT '',
  approved_by TEXT NOT NULL DEFAULT '',
  action TEXT NOT NULL,
  target TEXT NOT NULL DEFAULT '',
  details TEXT NOT NULL,
  prev_hash TEXT NOT NULL,
  hash TEXT NOT NULL
))";

// name is not unique, so two rows may share one and only id tells them apart.
const char* const kCreateStaff = R"(CREATE TABLE IF NOT EXISTS staff (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  pin_hash TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Settings that belong to this device's database rather than the preference store (whether
// staff and PINs are on), so the program and tavrin-admin agree on them.
const char* const kCreateDeviceSettings = R"(CREATE TABLE IF NOT EXISTS device_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))";

// One text serves both routes to this table, so new and upgraded files get the same columns.
// createSchema() passes false; upgradeSchema() passes true, to accept a file that already has the
// table. The UNIQUE pair keeps a product from being linked twice to the same partner.
QString partnerProductsTable(bool ifNotExists)
{
    return QStringLiteral(R"(CREATE TABLE %1partner_products (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  partner_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  FOREIGN KEY (partner_id) REFERENCES partners(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE CASCADE,
  UNIQUE(partner_id, product_id)
))")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString());
}

// Creates the schema as it stood at version 4; the version 5 tables come from upgradeSchema(),
// which openAt() runs straight after. Most statements lack IF NOT EXISTS, so a file that has
// tables but still reports version 0 fails here instead of being taken over.
void createSchema(SqliteDatabase& db)
{
    const QStringList statements = {
        QString::fromUtf8(kCreateProducts),
        QStringLiteral("CREATE INDEX idx_products_code ON products(code)"),
        QStringLiteral("CREATE INDEX idx_products_category ON products(category)"),
        QString::fromUtf8(kCreateShifts),
        QStringLiteral("CREATE INDEX idx_shifts_status ON shifts(status)"),
        QString::fromUtf8(kCreateSales),
        QStringLiteral("CREATE INDEX idx_sales_invoice ON sales(invoice_number)"),
        QStringLiteral("CREATE INDEX idx_sales_created_at ON sales(created_at)"),
        QString::fromUtf8(kCreateSaleItems),
        QStringLiteral("CREATE INDEX idx_sale_items_sale ON sale_items(sale_id)"),
        QString::fromUtf8(kCreatePartners),
        QString::fromUtf8(kCreateRules),
        QString::fromUtf8(kCreateLogs),
        partnerProductsTable(false),
        QStringLiteral("CREATE INDEX idx_partner_products_partner ON partner_products(partner_id)"),
        QStringLiteral("CREATE INDEX idx_partner_products_product ON partner_products(product_id)"),
        QString::fromUtf8(kCreateReceivedShifts),
    };
    for (const QString& sql : statements)
        db.executeScript(sql);
}

// Each step tests the version the file started from, so an old file runs every later step in
// order: from 3 it skips the first two blocks, then gets received_shifts and the version 5 tables.
// The new version number is written by openAt(), not here. A step added for a later version also
// runs on new files, so its change must not be put into createSchema() as well.
void upgradeSchema(SqliteDatabase& db, int oldVersion)
{
    if (oldVersion < 2) {
        // Files that already gained these columns by hand must still upgrade.
        for (const char* sql : {"ALTER TABLE sales ADD COLUMN customer_name TEXT",
                                "ALTER TABLE sales ADD COLUMN priority_number INTEGER"}) {
            // SQLite has no IF NOT EXISTS for ADD COLUMN, so a column already there shows up as an
            // error. Each ALTER has its own try, so that one existing column does not keep the
            // other from being added.
            try {
                db.executeScript(QString::fromUtf8(sql));
            } catch (const AppError&) {
            }
        }
    }
    if (oldVersion < 3) {
        db.executeScript(partnerProductsTable(true));
        db.executeScript(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_partner_products_partner ON partner_products(partner_id)"));
        db.executeScript(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_partner_products_product ON partner_products(product_id)"));
    }
    if (oldVersion < 4)
        db.executeScript(QString::fromUtf8(kCreateReceivedShifts));
    if (oldVersion < 5) {
        db.executeScript(QString::fromUtf8(kCreateAuditLog));
        db.executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_log_created ON audit_log(created_at)"));
        db.executeScript(QString::fromUtf8(kCreateStaff));
        db.executeScript(QString::fromUtf8(kCreateDeviceSettings));
    }
}

void createExtraIndexes(SqliteDatabase& db)
{
    for (const auto& [name, sql] : DatabaseHelper::kExtraIndexes) {
        try {
            db.executeScript(QString::fromLatin1(sql));
        } catch (const AppError&) {
            // Only speed depends on it; the data is usable without.
        }
    }
}

// A read-only file or folder opens fine and fails only at the first write (a checkout, with
// the database's own words). Probe with a write that is rolled back, so the cashier hears it
// at start.
struct ProbeDone {};

// Writes the version number back unchanged, then throws to force the rollback. ProbeDone is not an
// AppError, which is how a write that worked is told from one that failed.
bool isWritable(SqliteDatabase& db)
{
    try {
        db.transaction([&] {
            db.setUserVersion(db.userVersion());
            throw ProbeDone{};
        });
    } catch (const ProbeDone&) {
        return true;
    } catch (const AppError&) {
        return false;
    }
    return true;
}

} // namespace

QString DatabaseHelper::readOnlyText(const QString& path)
{
    return QStringLiteral("The database cannot be written: %1. Check that the file and its folder are not "
                          "read-only, then restart Tavrin.")
        .arg(QDir::toNativeSeparators(path));
}

DatabaseHelper& DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

QString DatabaseHelper::databasePath()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it cannot determine the location; going on would give a path
    // relative to the working directory.
    if (docs.isEmpty())
        throw AppError(QStringLiteral("Documents folder not found"));
    return QDir(docs).filePath(QStringLiteral("Tavrin/tavrin.db"));
}

std::unique_ptr<SqliteDatabase> DatabaseHelper::openAt(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Cannot create folder %1").arg(folder));
    auto db = std::make_unique<SqliteDatabase>(path);
    // The probe comes before the version check, so a read-only file is reported as such even when
    // its schema would also be refused.
    if (!isWritable(*db))
        throw AppError(readOnlyText(path));
    const int version = db->userVersion();
    // A newer file is refused before any schema change, since this code knows no way back from a
    // later version.
    if (version > kSchemaVersion)
        throw AppError(QStringLiteral(
            "This database was written by a newer version of Tavrin (schema %1). "
            "Update Tavrin to open it.").arg(version));
    if (version < kSchemaVersion) {
        // The schema changes and the version number commit together. If a step throws, the file
        // keeps its old number and the next open starts the same upgrade again.
        db->transaction([&] {
            if (version == 0) {
                createSchema(*db);
                // Passing 4 skips the older steps, whose results createSchema() has already made,
                // and runs only the one for version 5.
                upgradeSchema(*db, 4);
            } else {
                upgradeSchema(*db, version);
            }
            db->setUserVersion(kSchemaVersion);
        });
    }
    // Comes after the upgrade because the indexes need their tables, and outside its transaction,
    // so a failed index cannot undo the schema.
    createExtraIndexes(*db);
    return db;
}

const QString DatabaseHelper::kClosedMessage = QStringLiteral("The database is closed");

SqliteDatabase& DatabaseHelper::database()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the fully opened connection behind it.
    if (SqliteDatabase* db = m_open.load(std::memory_order_acquire))
        return *db;
    std::lock_guard lock(m_openMutex);
    if (m_closed)
        throw AppError(kClosedMessage);
    // Tested again under the lock, because another thread may have finished opening while this one
    // waited.
    if (!m_db) {
        // If openAt() throws, m_db and m_open both stay null, which is what lets the next call try
        // again.
        m_db = openAt(databasePath());
        m_open.store(m_db.get(), std::memory_order_release);
    }
    return *m_db;
}

void DatabaseHelper::resetTransactionData()
{
    SqliteDatabase& db = database();
    db.transaction([&] {
        // The counts go into the activity log with the reset; the log itself is never cleared.
        QJsonObject removed;
        // Counted before the deletes, which would leave only zeros to record. Table names cannot
        // be bound as SQL parameters, so they are put into the text from this fixed list.
        for (const char* table : {"shifts", "sales", "sale_items", "profit_sharing_logs"})
            removed.insert(QString::fromLatin1(table),
                           db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table))).toLongLong());
        AuditLog::append(db, AuditAction::kDataReset, QString(), {{QStringLiteral("removed"), removed}});
        // Children go before parents: share logs point to sale lines, lines to sales, and both
        // sales and received_shifts to shifts.
        db.execute(QStringLiteral("DELETE FROM profit_sharing_logs"));
        db.execute(QStringLiteral("DELETE FROM sale_items"));
        db.execute(QStringLiteral("DELETE FROM sales"));
        db.execute(QStringLiteral("DELETE FROM received_shifts"));
        db.execute(QStringLiteral("DELETE FROM shifts"));
        // Dropping these counters makes the emptied tables number from 1 again. received_shifts
        // has no AUTOINCREMENT and so no counter, and audit_log is left out so its ids run on. A
        // failure here costs only the restart of the numbering, not the reset.
        try {
            db.execute(QStringLiteral(
                "DELETE FROM sqlite_sequence WHERE name IN ('profit_sharing_logs', 'sale_items', 'sales', 'shifts')"));
        } catch (const AppError&) {
        }
    });
}

void DatabaseHelper::close()
{
    // The connection is moved out under m_openMutex but waited for after that lock is released. A
    // thread inside a transaction may hold the connection's mutex and call database(), which now
    // needs m_openMutex; holding both here could deadlock.
    std::shared_ptr<SqliteDatabase> db;
    {
        std::lock_guard lock(m_openMutex);
        m_closed = true;
        m_open.store(nullptr, std::memory_order_release);
        db = std::move(m_db);
    }
    // The guard's block ends before db goes out of scope, so the mutex is free again when the
    // connection is destroyed.
    if (db) {
        // Waits for a statement still running elsewhere, then closes the file.
        std::lock_guard lock(db->mutex());
    }
}

void DatabaseHelper::resetForTesting()
{
    std::shared_ptr<SqliteDatabase> db;
    {
        std::lock_guard lock(m_openMutex);
        m_open.store(nullptr, std::memory_order_release);
        db = std::move(m_db);
        m_closed = false;
    }
    if (db) {
        // As close(): the last statement run elsewhere ends before the connection goes.
        std::lock_guard lock(db->mutex());
    }
}

} // namespace tavrin
