#pragma once

#include <QString>

namespace tavrin {

// What an export contains: the catalogue and the history (full), or the catalogue alone.
class TransferScope {
public:
    enum Value { full, catalogOnly };

    constexpr TransferScope(Value value = full) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "catalog" gives catalogOnly; any other text (absent included) gives full.
    static TransferScope fromWire(const QString& text);
    // "full" or "catalog".
    QString wire() const;

private:
    Value m_value;
};

} // namespace tavrin
