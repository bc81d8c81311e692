#pragma once

#include "core/theme/kervo_icons.h"
#include "features/staff/models/staff_member.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tavrin {

class PosTerminalScreen;
class RegisterState;
struct Shift;

// What a section's screen may use when the frame builds it.
struct SectionContext {
    const Shift& shift;
    // The shift's cart and catalogue, kept while the frame lives.
    RegisterState* registerState;
    // The frame showing the section (its layoutChanged signal follows the window's width).
    PosTerminalScreen* frame;
};

// One entry of the navigation: the sidebar shows label and icon, the frame calls create when the
// section is chosen. A kept section is built once with the frame and survives switching; the
// others are built afresh on every visit and deleted when left.
struct Section {
    QString label;
    KervoIcon icon;
    bool kept = false;
    std::function<QWidget*(const SectionContext&)> create;
    // The right the section needs when staff and PINs are on (none: everyone may open it).
    std::optional<Right> right = std::nullopt;
    // Shown only while staff and PINs are on: a shop that never turns them on keeps its
    // sidebar as it always was.
    bool staffOnly = false;
};

// The sections of the working frame, in sidebar order. A new back-office screen is plugged in
// here, in section_table.cpp, and nowhere else.
class SectionTable {
public:
    static inline const QString kRegister = QStringLiteral("Register (POS)");
    static inline const QString kProducts = QStringLiteral("Products & Pricing");
    static inline const QString kProfitSharing = QStringLiteral("Profit Sharing");
    static inline const QString kReports = QStringLiteral("Sales & Audit Reports");
    static inline const QString kSettings = QStringLiteral("Store & QR Settings");
    static inline const QString kActivity = QStringLiteral("Activity");

    static const QList<Section>& sections();
};

} // namespace tavrin
