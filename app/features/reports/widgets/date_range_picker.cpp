/*
 * Lets the user pick a range of days on a calendar of two adjacent months, inside a modal dialog.
 * The calendar owns the state: chosen start and end, keyboard cursor, hovered day and left-hand
 * month. It reports changes by signals, and the dialog answers each by reading the calendar again
 * to update its buttons and summary. A null date means "not chosen" throughout, so a start without
 * an end is a selection in progress. The result leaves through the callback given to pick().
 */
#include "date_range_picker.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kCellW = 38;
constexpr int kCellH = 34;
constexpr int kTitleH = 30;
constexpr int kWeekdayH = 24;
constexpr int kPanelGap = 28;
constexpr int kPanelW = 7 * kCellW;
// Six week rows are needed at worst: a 31-day month starting on Saturday fills 6 + 31 = 37 slots,
// more than five rows of 7 can hold.
constexpr int kPanelH = kTitleH + kWeekdayH + 6 * kCellH;

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// Sunday-first column of a day.
int column(const QDate& d) { return d.dayOfWeek() % 7; }

// The C locale gives English month names whatever the system language, in line with the fixed
// weekday names.
QString monthTitle(const QDate& month) { return QLocale::c().toString(month, QStringLiteral("MMMM yyyy")); }

} // namespace

DateRangeCalendar::DateRangeCalendar(const QDate& firstDate, const QDate& lastDate, QWidget* parent)
    : QWidget(parent), m_first(firstDate), m_last(lastDate)
{
    setObjectName(QStringLiteral("dateRangeCalendar"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the hover preview
    // would not work.
    setMouseTracking(true);
    m_cursor = clampDay(QDate::currentDate());
    // Puts the cursor's month in the right panel, with the month before it on the left, as far as
    // the allowed range permits.
    showMonths(m_cursor.addMonths(-1));
}

QSize DateRangeCalendar::sizeHint() const { return QSize(2 * kPanelW + kPanelGap, kPanelH); }

// An invalid date becomes the first allowed day. The allowed range itself has to be in order,
// since qBound needs its lower limit first.
QDate DateRangeCalendar::clampDay(const QDate& d) const
{
    if (!d.isValid())
        return m_first;
    return qBound(m_first, d, m_last);
}

// Takes the ends in either order. A range from 10 March to 5 April shows March and April, and one
// within March shows February and March; a range over three or more months opens at its start.
void DateRangeCalendar::setRange(const QDate& start, const QDate& end)
{
    // Null dates are kept as they are, because clampDay() would turn "not chosen" into the first
    // allowed day.
    m_start = start.isValid() ? clampDay(start) : QDate();
    m_end = end.isValid() ? clampDay(end) : QDate();
    if (m_start.isValid() && m_end.isValid() && m_end < m_start)
        std::swap(m_start, m_end);
    m_cursor = m_start.isValid() ? m_start : clampDay(QDate::currentDate());
    // Show the range's end in the right month when it fits, else its start on the left.
    if (m_start.isValid() && m_end.isValid() && firstOfMonth(m_end) <= firstOfMonth(m_start).addMonths(1))
        showMonths(firstOfMonth(m_end).addMonths(-1));
    else
        showMonths(firstOfMonth(m_cursor));
    Q_EMIT rangeChanged();
    update();
}

bool DateRangeCalendar::canGoBack() const { return m_month > firstOfMonth(m_first); }
// The right panel shows the month after m_month, so there is room to move only while that one lies
// before the last allowed month.
bool DateRangeCalendar::canGoForward() const { return m_month.addMonths(1) < firstOfMonth(m_last); }

void DateRangeCalendar::showMonths(const QDate& leftMonth)
{
    QDate month = firstOfMonth(leftMonth);
    const QDate lowest = firstOfMonth(m_first);
    // The left panel stops one month before the last, so that the right panel ends on it.
    QDate highest = firstOfMonth(m_last).addMonths(-1);
    // When the allowed range lies within one month, the upper limit would fall below the lower
    // one, which qBound does not accept. The left panel is then pinned to that month.
    if (highest < lowest)
        highest = lowest;
    month = qBound(lowest, month, highest);
    // Nothing is announced when the view stays put, for example when a step is cut off at the edge
    // of the range.
    if (month == m_month)
        return;
    m_month = month;
    Q_EMIT monthsChanged();
    update();
}

// Scrolls no further than needed: with March and April shown, a move to May shows April and May,
// and a move to February shows February and March.
void DateRangeCalendar::setCursorDate(const QDate& date)
{
    m_cursor = clampDay(date);
    const QDate month = firstOfMonth(m_cursor);
    if (month < m_month)
        showMonths(month);
    else if (month > m_month.addMonths(1))
        showMonths(month.addMonths(-1));
    update();
}

void DateRangeCalendar::chooseDay(const QDate& day)
{
    if (!day.isValid() || !selectable(day))
        return;
    // With no start yet, or with a complete range, the pick begins a new range. Otherwise it
    // completes the current one, and an earlier day becomes the start while the old start becomes
    // the end. Picking the same day twice gives a range of one day.
    if (!m_start.isValid() || m_end.isValid()) {
        m_start = day;
        m_end = QDate();
    } else if (day < m_start) {
        m_end = m_start;
        m_start = day;
    } else {
        m_end = day;
    }
    m_cursor = day;
    Q_EMIT rangeChanged();
    update();
}

// Centres the two panels in a wider widget; in a narrower one they start at the left edge and are
// cut off on the right.
QRect DateRangeCalendar::panelRect(int panel) const
{
    const int total = 2 * kPanelW + kPanelGap;
    const int left = qMax(0, (width() - total) / 2);
    return QRect(left + panel * (kPanelW + kPanelGap), 0, kPanelW, kPanelH);
}

QRect DateRangeCalendar::dayRect(const QDate& day) const
{
    for (int panel = 0; panel < 2; ++panel) {
        const QDate month = m_month.addMonths(panel);
        if (day.year() != month.year() || day.month() != month.month())
            continue;
        const int offset = column(month);
        // Slots count from 0 at the top left. In a month starting on Wednesday (column 3), day 15
        // has slot 17, which is row 2, column 3.
        const int slot = offset + day.day() - 1;
        const QRect p = panelRect(panel);
        return QRect(p.left() + (slot % 7) * kCellW, p.top() + kTitleH + kWeekdayH + (slot / 7) * kCellH, kCellW,
                     kCellH);
    }
    return {};
}

// The reverse of dayRect(): slot 17 in a month starting at column 3 gives day 17 - 3 + 1 = 15. The
// blank slots before and after the month give a null date, as do the titles and the gap between
// the panels.
QDate DateRangeCalendar::dayAt(const QPoint& pos) const
{
    for (int panel = 0; panel < 2; ++panel) {
        const QRect p = panelRect(panel);
        const QRect days(p.left(), p.top() + kTitleH + kWeekdayH, kPanelW, 6 * kCellH);
        if (!days.contains(pos))
            continue;
        const QDate month = m_month.addMonths(panel);
        const int slot = (pos.y() - days.top()) / kCellH * 7 + (pos.x() - days.left()) / kCellW;
        const int day = slot - column(month) + 1;
        if (day < 1 || day > month.daysInMonth())
            return {};
        return QDate(month.year(), month.month(), day);
    }
    return {};
}

void DateRangeCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = kervoColor(KervoColors::primaryText);
    const QColor grey = kervoColor(KervoColors::secondaryText);
    const QColor faint = kervoColor(KervoColors::hintText);
    const QColor blue = kervoColor(KervoColors::brandBlue);
    const QColor band = kervoColor(KervoColors::lightBlue);
    // While only the start is chosen, the hovered day previews the end.
    QDate lo = m_start, hi = m_end;
    // The hovered day may lie before the start; ordering the two here shows the same range that
    // chooseDay() would make of a click.
    if (m_start.isValid() && !m_end.isValid() && m_hover.isValid() && selectable(m_hover)) {
        lo = qMin(m_start, m_hover);
        hi = qMax(m_start, m_hover);
    }
    static const char* const weekdays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    for (int panel = 0; panel < 2; ++panel) {
        const QRect pr = panelRect(panel);
        const QDate month = m_month.addMonths(panel);
        p.setFont(KervoTheme::font(14, QFont::Bold));
        p.setPen(ink);
        p.drawText(QRect(pr.left(), pr.top(), pr.width(), kTitleH), Qt::AlignCenter, monthTitle(month));
        p.setFont(KervoTheme::font(11, QFont::DemiBold));
        p.setPen(grey);
        for (int c = 0; c < 7; ++c)
            p.drawText(QRect(pr.left() + c * kCellW, pr.top() + kTitleH, kCellW, kWeekdayH), Qt::AlignCenter,
                       QString::fromLatin1(weekdays[c]));
        for (int day = 1; day <= month.daysInMonth(); ++day) {
            const QDate d(month.year(), month.month(), day);
            const QRect cell = dayRect(d);
            const bool inRange = lo.isValid() && hi.isValid() && d >= lo && d <= hi;
            const bool isEnd = d == lo || d == hi;
            // A range of one day gets only its disc. On longer ranges the band begins and ends at
            // the middle of the end cells, so it appears to come out from under the discs.
            if (inRange && lo != hi) {
                QRect b = cell.adjusted(0, 4, 0, -4);
                if (d == lo)
                    b.setLeft(cell.center().x());
                if (d == hi)
                    b.setRight(cell.center().x());
                p.fillRect(b, band);
            }
            const QRectF dot = QRectF(cell.center().x() - 14, cell.center().y() - 14, 28, 28);
            if (isEnd) {
                p.setPen(Qt::NoPen);
                p.setBrush(blue);
                p.drawEllipse(dot);
            } else if (d == QDate::currentDate()) {
                p.setPen(QPen(blue, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(dot);
            }
            // The cursor ring is drawn only with keyboard focus. It sits 2 pixels outside the disc
            // and changes colour on a chosen end to stand out from the blue.
            if (d == m_cursor && hasFocus()) {
                p.setPen(QPen(isEnd ? ink : blue, 2, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
            }
            p.setFont(KervoTheme::font(13, isEnd ? QFont::Bold : QFont::Normal));
            // Not being selectable takes precedence over being an end, so such a day is always
            // faint.
            p.setPen(!selectable(d) ? faint : isEnd ? kervoColor(KervoColors::onAccent) : ink);
            p.drawText(cell, Qt::AlignCenter, QString::number(day));
        }
    }
}

void DateRangeCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QDate d = dayAt(event->position().toPoint());
    if (d.isValid() && selectable(d))
        chooseDay(d);
}

void DateRangeCalendar::mouseMoveEvent(QMouseEvent* event)
{
    const QDate d = dayAt(event->position().toPoint());
    // Repaints only when the pointer reaches another day, not on each pixel of movement.
    if (d != m_hover) {
        m_hover = d;
        update();
    }
}

void DateRangeCalendar::leaveEvent(QEvent*)
{
    // Forgetting the hovered day takes the previewed end away once the pointer is gone.
    m_hover = QDate();
    update();
}

void DateRangeCalendar::keyPressEvent(QKeyEvent* event)
{
    QDate next = m_cursor;
    switch (event->key()) {
    case Qt::Key_Left: next = m_cursor.addDays(-1); break;
    case Qt::Key_Right: next = m_cursor.addDays(1); break;
    case Qt::Key_Up: next = m_cursor.addDays(-7); break;
    case Qt::Key_Down: next = m_cursor.addDays(7); break;
    // addMonths() shortens the day where needed, so 31 March goes back to the last day of
    // February. Steps beyond the allowed range are clamped in setCursorDate().
    case Qt::Key_PageUp: next = m_cursor.addMonths(-1); break;
    case Qt::Key_PageDown: next = m_cursor.addMonths(1); break;
    // Home and End stay in the cursor's week: from a Wednesday, column 3, they go 3 days back to
    // Sunday or 3 days on to Saturday.
    case Qt::Key_Home: next = m_cursor.addDays(-column(m_cursor)); break;
    case Qt::Key_End: next = m_cursor.addDays(6 - column(m_cursor)); break;
    case Qt::Key_Space:
        chooseDay(m_cursor);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const bool complete = m_start.isValid() && m_end.isValid();
        // Enter on either end of a complete range confirms it, where Space would begin a new
        // range. On any other day Enter picks, just as Space does.
        if (complete && (m_cursor == m_start || m_cursor == m_end)) {
            Q_EMIT activatedTwice();
            return;
        }
        chooseDay(m_cursor);
        return;
    }
    default:
        // Passing other keys on lets the dialog handle them, Escape among them.
        QWidget::keyPressEvent(event);
        return;
    }
    setCursorDate(next);
}

// --- dialog --------------------------------------------------------------------------------

DateRangePickerDialog::DateRangePickerDialog(const QDate& firstDate, const QDate& lastDate, const QDate& start,
                                             const QDate& end, QWidget* parent)
    : KervoDialog({.title = kTitle, .closable = false},
                  {.header = {22, 18, 22, 0}, .body = {22, 12, 22, 0}, .footer = {22, 12, 22, 18}, .footerSpacing = 12},
                  parent),
      m_calendar(new DateRangeCalendar(firstDate, lastDate, this))
{
    setObjectName(QStringLiteral("dateRangePicker"));
    setModal(true);
    QVBoxLayout* root = body();
    m_summary = DialogParts::label(QString(), QStringLiteral("caption"), this);
    m_summary->setObjectName(QStringLiteral("dateRangeSummary"));
    root->addWidget(m_summary);

    auto* nav = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("‹"), this);
    m_back->setObjectName(QStringLiteral("previousMonthButton"));
    m_back->setToolTip(QStringLiteral("Previous month"));
    m_forward = new QPushButton(QStringLiteral("›"), this);
    m_forward->setObjectName(QStringLiteral("nextMonthButton"));
    m_forward->setToolTip(QStringLiteral("Next month"));
    for (QPushButton* b : {m_back, m_forward}) {
        KervoTheme::setRole(b, QStringLiteral("dialogOutlinedButton"));
        // Keeps Enter from pressing a month button as the dialog's default.
        b->setAutoDefault(false);
        // A mouse click on these buttons leaves the focus where it is, so the arrow keys go on
        // working in the calendar.
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedWidth(44);
    }
    nav->addWidget(m_back);
    nav->addStretch(1);
    nav->addWidget(m_forward);
    root->addLayout(nav);
    root->addWidget(m_calendar, 0, Qt::AlignHCenter);

    auto* hint = DialogParts::label(
        QStringLiteral("Arrows move the day, Page Up / Page Down the month, Enter or Space picks it."),
        QStringLiteral("caption"), this);
    root->addWidget(hint);
    auto* cancel = addAction(kCancel, QStringLiteral("dateRangeCancelButton"), ActionRole::Outlined);
    m_apply = addAction(kApply, QStringLiteral("dateRangeApplyButton"), ActionRole::Primary);

    // No limit check is needed in these two handlers, since showMonths() clamps the month.
    connect(m_back, &QPushButton::clicked, this, [this] { m_calendar->showMonths(m_calendar->leftMonth().addMonths(-1)); });
    connect(m_forward, &QPushButton::clicked, this, [this] { m_calendar->showMonths(m_calendar->leftMonth().addMonths(1)); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &DateRangeCalendar::rangeChanged, this, &DateRangePickerDialog::refresh);
    connect(m_calendar, &DateRangeCalendar::monthsChanged, this, &DateRangePickerDialog::refresh);
    connect(m_calendar, &DateRangeCalendar::activatedTwice, this, [this] {
        if (m_apply->isEnabled())
            accept();
    });
    // Comes after the connections and the creation of all widgets, because setRange() emits
    // rangeChanged at once and refresh() uses the buttons and the summary label.
    m_calendar->setRange(start, end);
    m_calendar->setFocus();
    refresh();
}

// A start without an end counts as a range of one day. With nothing chosen the first date is null,
// which is what callers test.
std::pair<QDate, QDate> DateRangePickerDialog::chosenRange() const
{
    const QDate s = m_calendar->rangeStart();
    const QDate e = m_calendar->rangeEnd().isValid() ? m_calendar->rangeEnd() : s;
    return {s, e};
}

void DateRangePickerDialog::refresh()
{
    m_back->setEnabled(m_calendar->canGoBack());
    m_forward->setEnabled(m_calendar->canGoForward());
    const auto [s, e] = chosenRange();
    // One chosen day is enough to apply, as chosenRange() supplies the missing end.
    m_apply->setEnabled(s.isValid());
    m_summary->setText(s.isValid() ? formatReportDate(s) + QStringLiteral(" – ") + formatReportDate(e)
                                   : QStringLiteral("Pick the first day"));
}

// Returns at once, since open() does not block; the choice arrives later through the callback. The
// dialog deletes itself on closing, so the returned pointer must not be used after that.
DateRangePickerDialog* DateRangePickerDialog::pick(QWidget* parent, const QDate& firstDate, const QDate& lastDate,
                                                   const QDate& start, const QDate& end,
                                                   std::function<void(QDate, QDate)> picked)
{
    auto* dialog = new DateRangePickerDialog(firstDate, lastDate, start, end, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, dialog, [dialog, picked = std::move(picked)](int result) {
        // Cancelling calls nothing, and an empty callback is allowed.
        if (result != QDialog::Accepted || !picked)
            return;
        const auto [s, e] = dialog->chosenRange();
        if (s.isValid())
            picked(s, e);
    });
    dialog->open();
    return dialog;
}

} // namespace tavrin
