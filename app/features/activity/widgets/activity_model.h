#pragma once

#include "features/activity/services/activity_rows.h"

#include <QAbstractTableModel>

namespace tavrin {

// The Activity list as a table model: rows are handed over whole, cells are made only for the
// rows on screen, so a log of 100,000 rows scrolls as smoothly as one of ten.
class ActivityModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Person, ApprovedBy, Action, Target, ColumnCount };
    static inline const QString kTime = QStringLiteral("Time");
    static inline const QString kPerson = QStringLiteral("Person");
    static inline const QString kApprovedBy = QStringLiteral("Approved by");
    static inline const QString kAction = QStringLiteral("Action");
    static inline const QString kTarget = QStringLiteral("What");

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<ActivityRow> rows);
    const ActivityRow& rowAt(int row) const { return m_rows.at(std::size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "Sale voided" for "sale.voided"; an unknown code is shown as stored.
    static QString actionLabel(const QString& code);

private:
    std::vector<ActivityRow> m_rows;
};

} // namespace tavrin
