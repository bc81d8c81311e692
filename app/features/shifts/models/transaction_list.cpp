#include "transaction_list.h"

#include "core/database/sqlite_database.h"
#include "core/platform/prefault.h"

#include <algorithm>
#include <numeric>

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
    constexpr qsizetype kTextPerRow = 40;
    m_rows.reserve(rows);
    m_text.reserve(m_text.size() + rows * kTextPerRow);
    // A report fills what it reserves: the memory is had in one go.
    prefaultForWrite(m_rows.data() + m_rows.size(), size_t(m_rows.capacity() - m_rows.size()) * sizeof(Row));
    prefaultForWrite(m_text.data() + m_text.size(), size_t(m_text.capacity() - m_text.size()));
}

quint32 TransactionList::shared(std::string_view bytes)
{
    const QByteArray key = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    auto it = m_sharedIndex.constFind(key);
    if (it == m_sharedIndex.constEnd()) {
        it = m_sharedIndex.insert(QByteArray(key.constData(), key.size()), quint32(m_shared.size()));
        m_shared.append(QString::fromUtf8(key));
    }
    return it.value();
}

quint32 TransactionList::shared(const QString& text)
{
    return shared(view(text.toUtf8()));
}

void TransactionList::appendText(Row& row, std::string_view invoice, std::string_view createdAt,
                                 const std::optional<std::string_view>& customer)
{
    row.text = m_text.size();
    row.invoiceBytes = quint32(invoice.size());
    row.createdAtBytes = quint32(createdAt.size());
    m_text.append(invoice.data(), qsizetype(invoice.size()));
    m_text.append(createdAt.data(), qsizetype(createdAt.size()));
    if (customer) {
        row.flags |= kHasCustomer;
        row.customerBytes = quint32(customer->size());
        m_text.append(customer->data(), qsizetype(customer->size()));
    }
}

void TransactionList::append(const TransactionRow& t)
{
    Row row;
    row.id = t.id;
    if (t.priorityNumber) {
        row.flags |= kHasPriority;
        row.priorityNumber = *t.priorityNumber;
    }
    row.totalAmount = t.totalAmount;
    row.totalCost = t.totalCost;
    row.netProfit = t.netProfit;
    row.status = shared(t.status);
    row.paymentMethod = shared(t.paymentMethod);
    row.cashier = shared(t.cashierName);
    const QByteArray customer = t.customerName ? t.customerName->toUtf8() : QByteArray();
    appendText(row, view(t.invoiceNumber.toUtf8()), view(t.createdAt.toUtf8()),
               t.customerName ? std::optional<std::string_view>(view(customer)) : std::nullopt);
    m_rows.append(row);
}

void TransactionList::appendFrom(Cursor& c)
{
    Row row;
    row.id = c.integer(0);
    if (!c.isNull(3)) {
        row.flags |= kHasPriority;
        row.priorityNumber = c.integer(3);
    }
    row.status = shared(c.bytes(4));
    row.paymentMethod = shared(c.bytes(6));
    row.totalAmount = c.real(7);
    row.totalCost = c.real(8);
    row.netProfit = c.real(9);
    row.cashier = shared(c.bytes(10));
    appendText(row, c.bytes(1), c.bytes(5), c.isNull(2) ? std::nullopt : std::optional<std::string_view>(c.bytes(2)));
    m_rows.append(row);
}

QString TransactionList::textAt(qint64 offset, quint32 bytes) const
{
    return QString::fromUtf8(m_text.constData() + offset, qsizetype(bytes));
}

QString TransactionList::invoiceNumber(qsizetype i) const
{
    const Row& r = m_rows.at(i);
    return textAt(r.text, r.invoiceBytes);
}

QString TransactionList::createdAt(qsizetype i) const
{
    const Row& r = m_rows.at(i);
    return textAt(r.text + r.invoiceBytes, r.createdAtBytes);
}

std::string_view TransactionList::createdAtBytes(qsizetype i) const
{
    const Row& r = m_rows.at(i);
    return {m_text.constData() + r.text + r.invoiceBytes, size_t(r.createdAtBytes)};
}

TransactionRow TransactionList::at(qsizetype i) const
{
    const Row& r = m_rows.at(i);
    TransactionRow t;
    t.id = r.id;
    t.invoiceNumber = textAt(r.text, r.invoiceBytes);
    if (r.flags & kHasCustomer)
        t.customerName = textAt(r.text + r.invoiceBytes + r.createdAtBytes, r.customerBytes);
    if (r.flags & kHasPriority)
        t.priorityNumber = r.priorityNumber;
    t.status = m_shared.at(r.status);
    t.createdAt = textAt(r.text + r.invoiceBytes, r.createdAtBytes);
    t.paymentMethod = m_shared.at(r.paymentMethod);
    t.totalAmount = r.totalAmount;
    t.totalCost = r.totalCost;
    t.netProfit = r.netProfit;
    t.cashierName = m_shared.at(r.cashier);
    return t;
}

QList<TransactionRow> TransactionList::toList() const
{
    QList<TransactionRow> rows;
    rows.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        rows.append(at(i));
    return rows;
}

void TransactionList::keepOnly(const std::vector<bool>& keep)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (keep[size_t(i)]) {
            if (kept != i)
                m_rows[kept] = m_rows[i];
            ++kept;
        }
    m_rows.resize(kept);
}

void TransactionList::sortByIdDescending()
{
    std::sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.id > b.id; });
}

} // namespace tavrin
