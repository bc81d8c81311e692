#pragma once

#include "features/staff/models/staff_member.h"

#include <QDate>
#include <QtGlobal>

#include <functional>
#include <utility>

class QWidget;

namespace tavrin {

// What the reports screens use of other features: the spreadsheet button and the rights gate.
// The shell installs these (FeatureHooks).
struct ReportsHooks {
    using Range = std::function<std::pair<QDate, QDate>()>;
    // The button that saves the report of `range()` as a spreadsheet; empty: no button.
    static inline std::function<QWidget*(Range range, QWidget* parent)> spreadsheetButton;
    // Runs `proceed` once `right` is held or approved. Empty: a restricted step never proceeds.
    static inline std::function<void(QWidget* parent, Right right, std::function<void()> proceed)> require;

    // Goes through `require`; without one installed a restricted step never goes ahead.
    static void requireRight(QWidget* parent, Right right, std::function<void()> proceed)
    {
        if (require)
            require(parent, right, std::move(proceed));
        else
            qWarning("No rights gate installed: a restricted step was refused");
    }
};

} // namespace tavrin
