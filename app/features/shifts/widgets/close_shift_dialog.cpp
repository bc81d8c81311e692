/*
 * Closes a cashier shift in three steps shown as pages of one stack: loading, the count form and
 * the summary. The constructor builds the pages and re-reads the shift, loaded() fills the form,
 * confirm() writes the close on the database lane, and showSummary() leads to printing or
 * skipping. m_loading, m_closing, m_summary and m_printing together say which actions are allowed;
 * a set m_summary means the shift is closed and the dialog can no longer be cancelled. The
 * caller's callback runs only from finish(), after a close that succeeded.
 */
#include "close_shift_dialog.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/services/thermal_printer_service.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "core/texts.h"
#include "features/shifts/repositories/shift_report_repository.h"
#include "features/shifts/repositories/shift_repository.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace tavrin {

namespace {
const QString kTitle = QStringLiteral("Close Cashier Shift");
const QString kCashierPrefix = QStringLiteral("Cashier: ");
const QString kStartingFloat = QStringLiteral("Starting Cash Float");
const QString kCurrentExpected = QStringLiteral("Current Expected Cash");
const QString kActualLabel = QStringLiteral("Actual Cash Counted in Drawer (PHP)");
const QString kActualHint = QStringLiteral("Enter physical cash counted");
const QString kNotesLabel = QStringLiteral("Closing Notes (Optional)");
const QString kNotesHint = QStringLiteral("e.g. Exact cash matched, drawer verified");
const QString kCancel = CommonTexts::kCancel;
const QString kConfirm = QStringLiteral("Confirm & Close Shift");
const QString kNoShiftId = QStringLiteral("No active shift identifier found.");
const QString kInvalidCash = QStringLiteral("Please enter a valid actual cash amount");
const QString kCloseFailed = QStringLiteral("Failed to close shift: ");
const QString kReportUnreadable =
    QStringLiteral("The shift is closed, but its report could not be made: ");
const QString kSummaryTitle = QStringLiteral("Shift Successfully Closed");
const QString kExpectedCash = QStringLiteral("Expected Cash");
const QString kActualCash = QStringLiteral("Actual Cash");
const QString kCashDifference = QStringLiteral("Cash Difference");
const QString kPrintQuestion = QStringLiteral("Would you like to print the 58mm End-of-Shift report now?");
const QString kSkip = QStringLiteral("Skip");
const QString kPrint = QStringLiteral("Print 58mm Report");

// "label ........ value" row of the info and summary boxes.
QLabel* addRow(QGridLayout* grid, int row, const QString& caption, const QString& valueName, bool bold,
               QWidget* parent)
{
    // Returns only the value label, created empty; loaded() and showSummary() fill it once the
    // figures are known.
    auto* c = DialogParts::label(caption, QString(), parent);
    KervoTheme::setRole(c, QStringLiteral("mutedText14"));
    auto* v = DialogParts::label(QString(), QString(), parent);
    v->setObjectName(valueName);
    KervoTheme::setRole(v, bold ? QStringLiteral("value16Heavy") : QStringLiteral("value14"));
    grid->addWidget(c, row, 0);
    grid->addWidget(v, row, 1, Qt::AlignRight);
    return v;
}
} // namespace

// m_fresh starts as the same copy as m_given, so the form has figures to show even if the read
// below finds nothing or fails. The callback is kept until finish().
CloseShiftDialog::CloseShiftDialog(const Shift& shift, std::function<void()> onShiftClosed,
                                   QWidget* parent)
    : KervoDialog({.title = kTitle,
                   .icon = KervoIcon::Clipboard,
                   .iconColor = KervoColors::warningText,
                   .tileColor = KervoColors::warningBackground,
                   .tileSize = 46,
                   .subtitle = kCashierPrefix + shift.cashierName,
                   .closable = false},
                  {.header = {24, 22, 24, 0},
                   .headerSpacing = 12,
                   .body = {24, 12, 24, 0},
                   .footer = {24, 18, 24, 22}},
                  parent),
      m_given(shift), m_fresh(shift), m_onShiftClosed(std::move(onShiftClosed))
{
    setObjectName(QStringLiteral("closeShiftDialog"));
    setModal(true);
    // The widgets have to exist before the read is started, because loaded() writes into them.
    buildUi();

    // The frame's copy of the shift is stale: every cash sale has raised the stored expected cash.
    const std::optional<qint64> id = m_given.id;
    async::run(Lane::Database, this,
        [id]() -> std::optional<Shift> {
            ShiftRepository shifts;
            // Without an id to look up, the currently active shift is taken instead.
            return id ? shifts.getShiftById(*id) : shifts.getActiveShift();
        },
        [this](std::optional<Shift> shift) {
            if (shift)
                m_fresh = *shift;
            loaded();
        },
        [this](const QString&) { loaded(); });
}

CloseShiftDialog::~CloseShiftDialog() = default;

// Pages are addressed by number elsewhere, so the order of the addWidget calls on m_pages must
// stay loading 0, form 1, summary 2.
void CloseShiftDialog::buildUi()
{
    setFixedWidth(440);
    m_pages = new QStackedWidget(this);
    body()->addWidget(m_pages);

    // Page 0: loading.
    auto* loading = new QWidget(m_pages);
    auto* ll = new QVBoxLayout(loading);
    ll->setContentsMargins(0, 60, 0, 60);
    auto* spinner = new BusySpinner(36, kervoColor(KervoColors::brandBlue), loading);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    ll->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    // Page 1: the form, under the header.
    subtitleLabel()->setObjectName(QStringLiteral("cashierLabel"));
    KervoTheme::setRole(subtitleLabel(), QStringLiteral("mutedText13"));
    auto* form = new QWidget(m_pages);
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(12);

    auto* info = DialogParts::box(form);
    auto* ig = new QGridLayout(info);
    ig->setContentsMargins(16, 12, 16, 12);
    ig->setVerticalSpacing(8);
    m_startingValue = addRow(ig, 0, kStartingFloat, QStringLiteral("startingValue"), false, info);
    m_expectedValue = addRow(ig, 1, kCurrentExpected, QStringLiteral("expectedValue"), true, info);
    // Replaces the role addRow() has just given the bold value, so the expected cash gets the
    // accent style.
    KervoTheme::setRole(m_expectedValue, QStringLiteral("value16Accent"));
    fl->addWidget(info);

    // The error sits under the figures it is about.
    body()->removeWidget(errorBox());
    fl->addWidget(errorBox());

    fl->addWidget(DialogParts::label(kActualLabel, QStringLiteral("section"), form));
    m_actualInput = new QLineEdit(form);
    m_actualInput->setObjectName(QStringLiteral("actualCashInput"));
    m_actualInput->setPlaceholderText(kActualHint);
    m_actualInput->addAction(kervoIcon(KervoIcon::Banknotes, kervoColor(KervoColors::secondaryText), 18, true),
                             QLineEdit::LeadingPosition);
    KervoTheme::setRole(m_actualInput, QStringLiteral("actualCashInput"));
    fl->addWidget(m_actualInput);
    fl->addWidget(DialogParts::label(kNotesLabel, QStringLiteral("section"), form));
    m_notesInput = new QLineEdit(form);
    m_notesInput->setObjectName(QStringLiteral("notesInput"));
    m_notesInput->setPlaceholderText(kNotesHint);
    fl->addWidget(m_notesInput);
    m_pages->addWidget(form);

    m_cancelButton = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    // A separate button type because setClosing() switches it to a busy state while the close is
    // being written.
    m_confirmButton = new BusyButton(KervoIcon::Tick, kConfirm, this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    footer()->addWidget(m_confirmButton);

    // Page 2: the summary after closing.
    auto* summary = new QWidget(m_pages);
    auto* sl = new QVBoxLayout(summary);
    sl->setContentsMargins(0, 12, 0, 22);
    sl->setSpacing(12);
    auto* tile = DialogParts::iconTile(KervoIcon::Tick, kervoColor(KervoColors::successText),
                                     kervoColor(KervoColors::successBackground), 56, summary);
    sl->addWidget(tile, 0, Qt::AlignHCenter);
    auto* summaryTitle = DialogParts::label(kSummaryTitle, QStringLiteral("title"), summary);
    summaryTitle->setObjectName(QStringLiteral("summaryTitle"));
    summaryTitle->setAlignment(Qt::AlignCenter);
    sl->addWidget(summaryTitle);
    auto* figures = DialogParts::box(summary);
    auto* sg = new QGridLayout(figures);
    sg->setContentsMargins(16, 12, 16, 12);
    sg->setVerticalSpacing(8);
    m_summaryExpected = addRow(sg, 0, kExpectedCash, QStringLiteral("summaryExpected"), false, figures);
    m_summaryActual = addRow(sg, 1, kActualCash, QStringLiteral("summaryActual"), false, figures);
    auto* line = new QFrame(figures);
    KervoTheme::setRole(line, QStringLiteral("dialogDivider"));
    // The divider takes row 2 across both columns, so the difference goes into row 3.
    sg->addWidget(line, 2, 0, 1, 2);
    m_summaryDifference = addRow(sg, 3, kCashDifference, QStringLiteral("summaryDifference"), true, figures);
    sl->addWidget(figures);
    m_summaryError = new ErrorBox(summary);
    m_summaryError->setObjectName(QStringLiteral("summaryErrorBox"));
    sl->addWidget(m_summaryError);
    auto* question = DialogParts::label(kPrintQuestion, QString(), summary);
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    KervoTheme::setRole(question, QStringLiteral("mutedText14"));
    sl->addWidget(question);
    auto* summaryButtons = new QHBoxLayout();
    summaryButtons->setSpacing(10);
    m_skipButton = new QPushButton(kSkip, summary);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    KervoTheme::setRole(m_skipButton, QStringLiteral("dialogOutlinedButton"));
    // In a dialog an auto-default button can be pressed by Enter. With this off here and on the
    // print button, an Enter repeated from the notes field neither skips nor prints.
    m_skipButton->setAutoDefault(false);
    m_printButton = new QPushButton(kervoIcon(KervoIcon::Print, kervoColor(KervoColors::onAccent), 18, true), kPrint, summary);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setAutoDefault(false);
    // Stretch 2 to 3 gives the print button the larger share of the row.
    summaryButtons->addWidget(m_skipButton, 2);
    summaryButtons->addWidget(m_printButton, 3);
    sl->addLayout(summaryButtons);
    m_pages->addWidget(summary);

    for (QPushButton* b : std::initializer_list<QPushButton*>{m_skipButton, m_printButton})
        b->setCursor(Qt::PointingHandCursor);

    connect(m_cancelButton, &QPushButton::clicked, this, &CloseShiftDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &CloseShiftDialog::confirm);
    // Enter after the count moves on to the notes; Enter there closes the shift.
    connect(m_actualInput, &QLineEdit::returnPressed, this, [this] { m_notesInput->setFocus(Qt::TabFocusReason); });
    connect(m_notesInput, &QLineEdit::returnPressed, this, &CloseShiftDialog::confirm);
    connect(m_skipButton, &QPushButton::clicked, this, &CloseShiftDialog::finish);
    connect(m_printButton, &QPushButton::clicked, this, &CloseShiftDialog::printSlip);

    // Comes last because showPage() touches the header, both footer buttons and every page.
    showPage(0);
}

// The one place that switches pages, so that buttons, header and dialog height always change
// together.
void CloseShiftDialog::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    // Only the form has the header and its buttons; the summary leads with its own tick.
    headerWidget()->setVisible(page != 2);
    m_cancelButton->setVisible(page == 1);
    m_confirmButton->setVisible(page == 1);
    // The stack is as tall as the page it shows.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // A stacked layout asks for the size of its largest page but leaves out ignored ones. With
    // pages 200, 320 and 400 px high, showing the form asks for 320 instead of 400. The new hint
    // has to be announced before the dialog is refitted.
    m_pages->updateGeometry();
    refit();
}

// Runs after the read whether it succeeded or not, and clearing m_loading is what lets confirm()
// act.
void CloseShiftDialog::loaded()
{
    m_loading = false;
    m_startingValue->setText(formatMoney(m_fresh.startingCash));
    m_expectedValue->setText(formatMoney(m_fresh.expectedCash));
    setSubtitle(kCashierPrefix + m_fresh.cashierName);
    showPage(1);
    // Set after the page switch, so the focus lands on a field that is on the visible page.
    m_actualInput->setFocus();
}

// Refits because the error box changes the form's height as it appears or goes; an empty message
// clears it.
void CloseShiftDialog::setError(const QString& message)
{
    m_error = message;
    showError(message);
    refit();
}

// m_closing holds off confirm(), reject() and closeEvent() while the job runs. The inputs become
// read-only rather than cleared, so a failed close comes back with what was typed.
void CloseShiftDialog::setClosing(bool on)
{
    m_closing = on;
    setBusy(m_confirmButton, on);
    m_actualInput->setReadOnly(on);
    m_notesInput->setReadOnly(on);
}

// Reached from the button and from Enter in the notes field, so it checks the state itself instead
// of relying on the button being hidden or busy.
void CloseShiftDialog::confirm()
{
    if (m_loading || m_closing || m_summary)
        return;
    // Works on the re-read shift, so the expected cash matches the figure shown on the form.
    const Shift shift = m_fresh;
    // No id is left only when the caller's shift had none and no active shift was read in its
    // place.
    if (!shift.id) {
        setError(kNoShiftId);
        return;
    }
    const std::optional<double> actual = parseDecimal(m_actualInput->text().trimmed());
    // Zero is a valid count, for an empty drawer; unreadable text and negative amounts are
    // refused.
    if (!actual || *actual < 0.0) {
        setError(kInvalidCash);
        return;
    }
    setClosing(true);
    // Removes the message of an earlier attempt before the new one starts.
    setError(QString());

    const qint64 id = *shift.id;
    const double actualCash = *actual;
    const double expected = shift.expectedCash;
    const QString notes = m_notesInput->text().trimmed();
    // An empty report tells the callback to fall back on the known figures, with reportError as
    // the reason.
    struct Closed {
        std::optional<ShiftReportData> report;
        QString reportError;
    };
    // What the slip would say, from the figures at hand, should the report not be readable.
    ShiftReportData known;
    known.id = id;
    known.cashierName = shift.cashierName;
    known.status = ShiftStatus::kClosed;
    known.openedAt = shift.openedAt;
    known.startingCash = shift.startingCash;
    known.expectedCash = expected;
    known.actualCash = actualCash;
    // Counted minus expected, so a shortage is negative: 980 counted against 1000 expected gives
    // -20, and 1010 gives +10.
    known.cashDifference = actualCash - expected;
    async::run(Lane::Database, this,
        [notes, id, actualCash, expected] {
            // If this throws, the job ends here and the error callback returns to the form for
            // another try.
            ShiftRepository().closeShift(notes, id, actualCash, expected);
            // Committed: from here on the shift is closed whatever else fails.
            Closed closed;
            // Caught here so that a failed report does not reach the error callback, which would
            // tell the cashier that the close itself failed.
            try {
                closed.report = ShiftReportRepository().getShiftReport(id);
            } catch (const std::exception& e) {
                closed.reportError = errorText(e);
            }
            return closed;
        },
        [this, known](Closed closed) {
            // m_closing is dropped just before showSummary() sets m_summary. Both happen in one
            // callback, so no cancel can slip in between.
            setClosing(false);
            if (closed.report) {
                showSummary(*closed.report);
                return;
            }
            // Must come before the lines below: it sets m_summary, which finish() needs, and
            // switches to the page whose error box they fill.
            showSummary(known);
            // No slip without the report; Skip leaves for the gate as after any close.
            m_slipAvailable = false;
            m_printButton->setEnabled(false);
            m_error = kReportUnreadable + closed.reportError;
            m_summaryError->setMessage(m_error);
            refit();
        },
        [this](const QString& error) {
            // Unlocks the form before the message is shown, so the cashier can correct the count
            // or simply confirm again.
            setClosing(false);
            setError(kCloseFailed + error);
        });
}

// Storing the report is also the change of state: from here confirm(), reject() and closeEvent()
// refuse, and finish() and printSlip() become possible.
void CloseShiftDialog::showSummary(const ShiftReportData& report)
{
    m_summary = report;
    m_summaryExpected->setText(formatMoney(report.expectedCash));
    m_summaryActual->setText(formatMoney(report.actualCash));
    // Text, colour and the "positive" property all come from this one string, so they cannot
    // disagree.
    const QString difference = formatCashDifference(report.cashDifference);
    // The colour follows the sign actually shown, so a rounding-to-zero shortage is green "+".
    const bool over = difference.startsWith(QLatin1Char('+'));
    m_summaryDifference->setText(difference);
    KervoTheme::setRole(m_summaryDifference, over ? QStringLiteral("differenceOver") : QStringLiteral("differenceShort"));
    m_summaryDifference->setProperty("positive", over);
    showPage(2);
}

// The only way out once the shift is closed, used by Skip and by a print that reported no error.
// It does nothing while a print is running.
void CloseShiftDialog::finish()
{
    if (!m_summary || m_printing)
        return;
    // A local copy, so nothing after done() has to read a member of the dialog.
    auto action = m_onShiftClosed;
    // Calls done() directly because reject() refuses once m_summary is set. The callback follows
    // after the dialog has closed, so it does not run underneath a modal window.
    QDialog::done(QDialog::Accepted);
    if (action)
        action();
}

// Prints the stored report and closes the dialog when that works; an error keeps the summary open
// with both buttons usable again.
void CloseShiftDialog::printSlip()
{
    if (!m_summary || m_printing || !m_slipAvailable)
        return;
    // Blocks a second print and also finish(), so Skip cannot close the dialog during a print.
    m_printing = true;
    m_printButton->setEnabled(false);
    m_skipButton->setEnabled(false);
    m_summaryError->clear();
    // The completion handler may run after the dialog has been destroyed; the QPointer is null by
    // then and the handler returns.
    QPointer<CloseShiftDialog> self(this);
    auto done = [self](bool, const QString& error) {
        if (!self)
            return;
        // Has to be cleared before finish() is called below, which returns at once while it is
        // set.
        self->m_printing = false;
        self->m_printButton->setEnabled(self->m_slipAvailable);
        self->m_skipButton->setEnabled(true);
        if (!error.isEmpty()) {
            // The shift is closed either way; the cashier can retry or skip.
            self->m_error = error;
            self->m_summaryError->setMessage(error);
            self->refit();
            return;
        }
        self->finish();
    };
    try {
        ThermalPrinterService::printShiftReport(*m_summary, done, this, this);
    } catch (const std::exception& e) {
        // A failure thrown before printing gets under way takes the same path as a reported one;
        // otherwise m_printing would stay set and neither button would work again.
        done(false, errorText(e));
    }
}

// Serves the Cancel button and the Escape key, which QDialog also routes here. Leaving while the
// shift is still loading is allowed, since nothing has been written.
void CloseShiftDialog::reject()
{
    // Only the form can be cancelled; once closed, the way out is Skip or Print.
    if (m_closing || m_summary)
        return;
    QDialog::reject();
}

// A request to close the window arrives here rather than through Cancel, so the same rule is
// applied and the event is ignored while closing or on the summary.
void CloseShiftDialog::closeEvent(QCloseEvent* event)
{
    if (m_closing || m_summary) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tavrin
