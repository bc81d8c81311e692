#pragma once

#include "core/widgets/kervo_dialog.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace tavrin {

// Two linked months side by side with the chosen range highlighted. A click (or Enter/Space on
// the keyboard cursor) sets the start, the next one the end (swapped when earlier). Arrows move
// the cursor by a day or a week, Page Up/Down by a month, Home/End to the week's ends. Days
// outside [firstDate, lastDate] cannot be chosen.
class DateRangeCalendar : public QWidget {
    Q_OBJECT
public:
    DateRangeCalendar(const QDate& firstDate, const QDate& lastDate, QWidget* parent = nullptr);

    void setRange(const QDate& start, const QDate& end);
    QDate rangeStart() const { return m_start; }
    QDate rangeEnd() const { return m_end; } // invalid while only the start is chosen
    QDate cursorDate() const { return m_cursor; }
    void setCursorDate(const QDate& date);
    // First day of the left month; the right month follows it.
    QDate leftMonth() const { return m_month; }
    void showMonths(const QDate& leftMonth);
    bool canGoBack() const;
    bool canGoForward() const;
    // The day under a point, invalid outside the days.
    QDate dayAt(const QPoint& pos) const;
    // Where a day is drawn (for tests and tooltips); empty when not shown.
    QRect dayRect(const QDate& day) const;
    void chooseDay(const QDate& day);

    QSize sizeHint() const override;

Q_SIGNALS:
    void rangeChanged();
    void monthsChanged();
    void activatedTwice(); // Enter pressed with a complete range chosen

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect panelRect(int panel) const;
    QDate clampDay(const QDate& d) const;
    bool selectable(const QDate& d) const { return d >= m_first && d <= m_last; }

    QDate m_first, m_last;
    QDate m_start, m_end;
    QDate m_cursor;
    QDate m_hover;
    QDate m_month;
};

// The range picker dialog: "Cancel" keeps the old range, "Apply" returns the chosen one (a single
// chosen day is a one-day range).
class DateRangePickerDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Select Date Range");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kApply = QStringLiteral("Apply");

    DateRangePickerDialog(const QDate& firstDate, const QDate& lastDate, const QDate& start,
                          const QDate& end, QWidget* parent = nullptr);

    DateRangeCalendar* calendar() const { return m_calendar; }
    std::pair<QDate, QDate> chosenRange() const;

    // Opens the dialog; `picked` runs only when a range was applied. The dialog deletes itself.
    static DateRangePickerDialog* pick(QWidget* parent, const QDate& firstDate, const QDate& lastDate,
                                       const QDate& start, const QDate& end,
                                       std::function<void(QDate, QDate)> picked);

private:
    void refresh();

    DateRangeCalendar* m_calendar;
    QLabel* m_summary;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_apply;
};

} // namespace tavrin
