#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace tavrin {

// A row read from the database: column name -> value (a null QVariant for NULL).
using Row = QVariantMap;
using Rows = std::vector<Row>;

// A row to write, keys kept in the order they were added (toMap's key order is part of the
// records' contract).
class OrderedMap {
public:
    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<QString, QVariant>> items)
    {
        for (const auto& [k, v] : items)
            insert(k, v);
    }

    void insert(const QString& key, const QVariant& value)
    {
        const auto i = m_keys.indexOf(key);
        if (i >= 0) {
            m_values[i] = value;
            return;
        }
        m_keys.append(key);
        m_values.append(value);
    }
    void remove(const QString& key)
    {
        const auto i = m_keys.indexOf(key);
        if (i >= 0) {
            m_keys.removeAt(i);
            m_values.removeAt(i);
        }
    }
    bool contains(const QString& key) const { return m_keys.contains(key); }
    QVariant value(const QString& key) const
    {
        const auto i = m_keys.indexOf(key);
        return i >= 0 ? m_values.at(i) : QVariant();
    }
    const QStringList& keys() const { return m_keys; }
    const QVariantList& values() const { return m_values; }
    qsizetype size() const { return m_keys.size(); }
    Row toRow() const
    {
        Row row;
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            row.insert(m_keys.at(i), m_values.at(i));
        return row;
    }

private:
    QStringList m_keys;
    QVariantList m_values;
};

} // namespace tavrin
