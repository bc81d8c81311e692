/*
 * Packs sales into fixed-size rows that point into shared storage, and unpacks them on request.
 * Both append paths put invoice, time and customer end to end in Data::text and turn status,
 * payment method and cashier into places in Data::shared. Readers find a text again from the row's
 * offset and byte counts. Methods that change the list reach Data through a non-const m_d, which
 * first detaches it from other copies.
 */
#include "transaction_list.h"

#include "core/database/sqlite_database.h"
#include "core/platform/prefault.h"

#include <algorithm>

namespace tavrin {

namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

} // namespace

TransactionList::TransactionList(std::initializer_list<TransactionRow> rows)
{
    reserve(qsizetype(rows.size()));
    for (const TransactionRow& row : rows)
        append(row);
}

TransactionList::TransactionList(const QList<TransactionRow>& rows)
{
    reserve(rows.size());
    for (const TransactionRow& row : rows)
        append(row);
}

void TransactionList::reserve(qsizetype rows)
{
    // The texts of a sale as the register writes them: a 17-byte invoice and a 23-byte time.
    constexpr size_t kTextPerRow = 40;
    Data& d = *m_d;
    const size_t had = d.rows.size(), hadText = d.text.size();
    d.rows.reserve(had + size_t(rows));
    // Customer names are not counted: 1000 rows ask for 40000 more bytes, and names may still make
    // the buffer grow.
    d.text.reserve(hadText + size_t(rows) * kTextPerRow);
    // A report fills what it reserves: the memory is had in one go.
    prefaultForWrite(d.rows.data() + had, (d.rows.capacity() - had) * sizeof(Row));
    prefaultForWrite(d.text.data() + hadText, d.text.capacity() - hadText);
}

// Returns the place of a text in Data::shared, adding it on first sight. Appending COMPLETED,
// VOIDED, COMPLETED to an empty Data gives 0, 1, 0.
quint32 TransactionList::shared(Data& d, std::string_view bytes)
{
    const QByteArray key = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    auto it = d.sharedIndex.constFind(key);
    if (it == d.sharedIndex.constEnd()) {
        // The lookup key only borrows the caller's bytes, so the stored key is a deep copy. The
        // place is the size before the append below, which keeps index and list in step.
        it = d.sharedIndex.insert(QByteArray(key.constData(), key.size()), quint32(d.shared.size()));
        d.shared.append(QString::fromUtf8(key));
    }
    return it.value();
}

quint32 TransactionList::shared(Data& d, const QString& text)
{
    return shared(d, view(text.toUtf8()));
}

void TransactionList::appendText(Data& d, Row& row, std::string_view invoice, std::string_view createdAt,
                                 const std::optional<std::string_view>& customer)
{
    // Taken before the appends, as this is where the row's invoice will start.
    row.text = qint64(d.text.size());
    row.invoiceBytes = quint32(invoice.size());
    row.createdAtBytes = quint32(createdAt.size());
    d.text.append(invoice);
    d.text.append(createdAt);
    // The flag tells an empty name from no name: a zero-length customer still sets it, and at()
    // then gives an empty text instead of nullopt.
    if (customer) {
        row.flags |= kHasCustomer;
        row.customerBytes = quint32(customer->size());
        d.text.append(*customer);
    }
}

void TransactionList::append(const TransactionRow& t)
{
    Data& d = *m_d;
    Row row;
    row.id = t.id;
    if (t.priorityNumber) {
        row.flags |= kHasPriority;
        row.priorityNumber = *t.priorityNumber;
    }
    row.totalAmount = t.totalAmount;
    row.totalCost = t.totalCost;
    row.netProfit = t.netProfit;
    row.status = shared(d, t.status);
    row.paymentMethod = shared(d, t.paymentMethod);
    row.cashier = shared(d, t.cashierName);
    const QByteArray customer = t.customerName ? t.customerName->toUtf8() : QByteArray();
    appendText(d, row, view(t.invoiceNumber.toUtf8()), view(t.createdAt.toUtf8()),
               t.customerName ? std::optional<std::string_view>(view(customer)) : std::nullopt);
    d.rows.push_back(row);
}

void TransactionList::appendFrom(Cursor& c, std::optional<std::string_view> createdAt, bool readCashier)
{
    Data& d = *m_d;
    Row row;
    row.id = c.integer(0);
    if (!c.isNull(3)) {
        row.flags |= kHasPriority;
        row.priorityNumber = c.integer(3);
    }
    row.status = shared(d, c.bytes(4));
    row.paymentMethod = shared(d, c.bytes(6));
    row.totalAmount = c.real(7);
    row.totalCost = c.real(8);
    row.netProfit = c.real(9);
    // Without readCashier the row takes the place of the empty text, so its index is valid until
    // setCashier replaces it.
    row.cashier = readCashier ? shared(d, c.bytes(10)) : shared(d, std::string_view());
    appendText(d, row, c.bytes(1), createdAt ? *createdAt : c.bytes(5),
               c.isNull(2) ? std::nullopt : std::optional<std::string_view>(c.bytes(2)));
    d.rows.push_back(row);
}

QString TransactionList::textAt(qint64 offset, quint32 bytes) const
{
    return QString::fromUtf8(m_d->text.data() + offset, qsizetype(bytes));
}

QString TransactionList::invoiceNumber(qsizetype i) const
{
    const Row& r = row(i);
    return textAt(r.text, r.invoiceBytes);
}

QString TransactionList::createdAt(qsizetype i) const
{
    const Row& r = row(i);
    // The time starts where the invoice ends: with text 100 and a 17-byte invoice it is at 117,
    // and after 23 bytes of time a customer would be at 140.
    return textAt(r.text + r.invoiceBytes, r.createdAtBytes);
}

std::string_view TransactionList::createdAtBytes(qsizetype i) const
{
    const Row& r = row(i);
    return {m_d->text.data() + r.text + r.invoiceBytes, size_t(r.createdAtBytes)};
}

TransactionRow TransactionList::at(qsizetype i) const
{
    const Row& r = row(i);
    const Data& d = *m_d;
    TransactionRow t;
    t.id = r.id;
    t.invoiceNumber = textAt(r.text, r.invoiceBytes);
    if (r.flags & kHasCustomer)
        t.customerName = textAt(r.text + r.invoiceBytes + r.createdAtBytes, r.customerBytes);
    if (r.flags & kHasPriority)
        t.priorityNumber = r.priorityNumber;
    t.status = d.shared.at(r.status);
    t.createdAt = textAt(r.text + r.invoiceBytes, r.createdAtBytes);
    t.paymentMethod = d.shared.at(r.paymentMethod);
    t.totalAmount = r.totalAmount;
    t.totalCost = r.totalCost;
    t.netProfit = r.netProfit;
    t.cashierName = d.shared.at(r.cashier);
    return t;
}

// Closes the gaps in place; kept never passes i, so no row is overwritten before it is looked at.
// Flags 0, 1, 1 move rows 1 and 2 to 0 and 1 and leave size 2. Texts of dropped rows stay in
// Data::text, since the other rows hold offsets into it.
void TransactionList::keepOnly(const std::vector<bool>& keep)
{
    std::vector<Row>& rows = m_d->rows;
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (keep[i])
            rows[kept++] = rows[i];
    rows.resize(kept);
}

// Only the Row records move, so their offsets and places stay right. Rows with equal ids end in no
// particular order.
void TransactionList::sortByIdDescending()
{
    std::vector<Row>& rows = m_d->rows;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id > b.id; });
}

} // namespace tavrin
