#pragma once

#include "features/shifts/models/shift.h"

#include <QWidget>

namespace tavrin {

// Minimal working frame until the register frame exists: names the open shift and its cashier.
class ShiftFramePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ShiftFramePlaceholder(const Shift& shift, QWidget* parent = nullptr);
    const Shift& shift() const { return m_shift; }

private:
    Shift m_shift;
};

} // namespace tavrin
