#pragma once

#include "core/theme/kervo_icons.h"

#include <QFrame>
#include <QList>

#include <optional>

class QGridLayout;
class QLabel;

namespace tavrin {

// A report figure: optional icon, the value in large type, a title and a grey subtitle.
class MetricCard : public QFrame {
    Q_OBJECT
public:
    MetricCard(const QString& title, std::optional<KervoIcon> icon, QWidget* parent = nullptr);

    void setValue(const QString& value, const QString& subtitle);
    QString value() const;
    QString title() const;
    QString subtitle() const;

private:
    QLabel* m_value;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// Cards in one row, or in rows of two of equal height.
class MetricCardRow : public QWidget {
    Q_OBJECT
public:
    explicit MetricCardRow(QWidget* parent = nullptr);
    void addCard(MetricCard* card);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    MetricCard* card(int i) const { return m_cards.value(i); }

private:
    QGridLayout* m_grid;
    QList<MetricCard*> m_cards;
    int m_columns = 0;
};

} // namespace tavrin
