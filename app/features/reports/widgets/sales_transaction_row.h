#pragma once

#include "features/reports/models/report_data.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace tavrin {

inline const QString kVoidedSuffix = QStringLiteral(" (VOIDED)");

// The transactions of a report, one row per sale, for a TransactionListView.
class TransactionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { SaleIdRole = Qt::UserRole + 1, CompletedRole };

    explicit TransactionListModel(QObject* parent = nullptr);

    void setRows(TransactionList rows);
    const TransactionList& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TransactionList m_rows;
};

// The one-line summary of a sale in the report lists, painted (never a widget per row): wide
// form with the amounts in three columns, compact form with a boxed strip of the three.
// A sale that is not completed is drawn at half opacity.
class SalesTransactionRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kWideHeight = 70;
    static constexpr int kCompactHeight = 128;

    // What a row shows, in reading order; empty texts are not drawn.
    struct Texts {
        QString invoice;     // invoice number, + " (VOIDED)" when not completed
        QString priority;    // "#12" badge, or empty
        QString time;        // "yyyy-MM-dd hh:mm a"
        QString cashier;     // "Cashier: " + name
        QString customer;    // "Customer: " + name, or empty
        QString payment;     // the method as stored
        QString total, cost, profit; // wide: "Total: PHP 1.00"; compact: "PHP 1.00"
        bool dimmed = false;
    };
    static Texts texts(const TransactionRow& row, bool compact);

    explicit SalesTransactionRow(QObject* parent = nullptr);
    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_compact = false;
};

// A list of transaction rows; a click (or Enter) on a row reports the sale's id.
class TransactionListView : public QListView {
    Q_OBJECT
public:
    explicit TransactionListView(QWidget* parent = nullptr);

    TransactionListModel* transactionModel() const { return m_model; }
    SalesTransactionRow* rowDelegate() const { return m_delegate; }
    void setRows(TransactionList rows);
    void setCompact(bool compact);
    bool isCompact() const { return m_delegate->isCompact(); }
    // Height that shows every row, capped at `maxHeight`.
    int preferredHeight(int maxHeight) const;

Q_SIGNALS:
    void saleTapped(qint64 saleId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TransactionListModel* m_model;
    SalesTransactionRow* m_delegate;
};

} // namespace tavrin
