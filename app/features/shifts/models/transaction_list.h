#pragma once

#include "features/shifts/models/shift_report.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class Cursor;

// The sales of a report's list, held compactly: a long history lists hundreds of thousands, so
// the texts of every row share one buffer and the repeated ones (status, method, cashier) are
// kept once. Rows are read out as TransactionRow values; the fields a whole list is summed on
// have accessors that make no strings. Copies share the data until one of them changes.
class TransactionList {
public:
    TransactionList() = default;
    TransactionList(std::initializer_list<TransactionRow> rows);
    explicit TransactionList(const QList<TransactionRow>& rows);

    void reserve(qsizetype rows);
    void append(const TransactionRow& row);
    // A row from a cursor over TransactionRows::kColumns, without making strings of its texts.
    // `createdAt` is column 5 when the caller has read it already; with `readCashier` false,
    // column 10 is left unread (the caller sets it with setCashier). Every column read is a
    // call into SQLite, and a long history has hundreds of thousands of rows.
    void appendFrom(Cursor& c, std::optional<std::string_view> createdAt = std::nullopt, bool readCashier = true);

    qsizetype size() const { return qsizetype(m_d->rows.size()); }
    bool isEmpty() const { return m_d->rows.empty(); }
    TransactionRow at(qsizetype i) const;
    TransactionRow operator[](qsizetype i) const { return at(i); }

    qint64 id(qsizetype i) const { return row(i).id; }
    const QString& status(qsizetype i) const { return m_d->shared.at(row(i).status); }
    bool isCompleted(qsizetype i) const { return status(i) == SaleStatus::kCompleted; }
    QString invoiceNumber(qsizetype i) const;
    QString createdAt(qsizetype i) const;
    // The stored time's bytes (UTF-8), valid while the list is unchanged.
    std::string_view createdAtBytes(qsizetype i) const;
    const QString& cashierName(qsizetype i) const { return m_d->shared.at(row(i).cashier); }
    double totalAmount(qsizetype i) const { return row(i).totalAmount; }
    double totalCost(qsizetype i) const { return row(i).totalCost; }
    double netProfit(qsizetype i) const { return row(i).netProfit; }

    // A text the list keeps once, by its place (for setCashier, when many rows share a name).
    quint32 intern(const QString& text) { return shared(*m_d, text); }
    void setCashier(qsizetype i, quint32 interned) { m_d->rows[size_t(i)].cashier = interned; }
    // Keeps the rows whose flag is set, in order (`keep` has one flag per row).
    void keepOnly(const std::vector<bool>& keep);
    void sortByIdDescending();

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TransactionRow;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = TransactionRow;

        const_iterator() = default;
        const_iterator(const TransactionList* list, qsizetype i) : m_list(list), m_i(i) {}
        TransactionRow operator*() const { return m_list->at(m_i); }
        TransactionRow operator[](qsizetype n) const { return m_list->at(m_i + n); }
        const_iterator& operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_i; return was; }
        const_iterator& operator--() { --m_i; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_i; return was; }
        const_iterator& operator+=(qsizetype n) { m_i += n; return *this; }
        const_iterator& operator-=(qsizetype n) { m_i -= n; return *this; }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const const_iterator& a, const const_iterator& b) { return a.m_i - b.m_i; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_i <=> b.m_i; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_i == b.m_i; }

    private:
        const TransactionList* m_list = nullptr;
        qsizetype m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static constexpr quint8 kHasCustomer = 1, kHasPriority = 2;
    struct Row {
        qint64 id = 0;
        qint64 priorityNumber = 0;
        double totalAmount = 0.0, totalCost = 0.0, netProfit = 0.0;
        qint64 text = 0; // invoice, time and customer, one after the other in Data::text
        quint32 invoiceBytes = 0, createdAtBytes = 0, customerBytes = 0;
        quint32 status = 0, paymentMethod = 0, cashier = 0; // places in Data::shared
        quint8 flags = 0;
    };
    struct Data : QSharedData {
        std::vector<Row> rows;
        std::string text;
        QList<QString> shared;
        QHash<QByteArray, quint32> sharedIndex;
    };
    const Row& row(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && size_t(i) < m_d->rows.size());
        return m_d->rows[size_t(i)];
    }
    static quint32 shared(Data& d, std::string_view bytes);
    static quint32 shared(Data& d, const QString& text);
    static void appendText(Data& d, Row& row, std::string_view invoice, std::string_view createdAt,
                           const std::optional<std::string_view>& customer);
    QString textAt(qint64 offset, quint32 bytes) const;

    QSharedDataPointer<Data> m_d{new Data};
};

} // namespace tavrin
