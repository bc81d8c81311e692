/*
 * Runs an update from the first check to the started installer as one state machine. setPhase
 * stores the phase, has rebuildBody draw its page and swaps the buttons, whose clicks start the
 * next step. check and download hand callbacks to the service, and these report back through
 * setPhase, or through rebuildBody alone for progress. Both stamp their callbacks with a new
 * m_generation, so answers to a superseded request are dropped. Cancelling only raises a shared
 * flag; the phase changes once the service reports back.
 */
#include "app_update_dialog.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Plain text is forced because release notes and error texts come from outside this class; a label
// that guesses its format could render tags in them.
QLabel* plain(const QString& text, const QString& objectName, QWidget* parent, const QString& role = {})
{
    auto* label = DialogParts::label(text, role, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Takes a widget out of the dialog at once (no longer found or shown) and deletes it once
// control is back in the event loop.
void retire(QWidget* w)
{
    if (!w)
        return;
    w->hide();
    // Unparenting at once matters because pages reuse object names: the downloading and
    // installerLaunched pages both have an "updateStatus", and a lookup before the deferred
    // deletion could return the old one.
    w->setParent(nullptr);
    w->deleteLater();
}

QLabel* iconLabel(KervoIcon icon, QRgb color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(kervoIconPixmap(icon, kervoColor(color), 28));
    label->setFixedSize(32, 32);
    return label;
}

} // namespace

// The body column and button row made here stay for the dialog's life; setPhase only refills them.
// The service is a child, so it is deleted with the dialog.
AppUpdateDialog::AppUpdateDialog(QWidget* parent, AppUpdateService::Options options)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::SystemUpdate, .closable = false},
                  {.header = {24, 20, 24, 0}, .headerSpacing = 10, .body = {24, 14, 24, 0}, .bodySpacing = 14,
                   .footer = {24, 14, 24, 20}},
                  parent),
      m_service(new AppUpdateService(std::move(options), this))
{
    setObjectName(QStringLiteral("appUpdateDialog"));
    setFixedWidth(420);
    setModal(true);
    titleLabel()->setObjectName(QStringLiteral("updateTitle"));

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("updateBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(10);
    body()->addWidget(m_body);

    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("updateButtons"));
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // This stretch stays at index 0 and pushes the buttons to the right; setPhase counts on it
    // when it empties the row.
    buttons->addStretch();
    footer()->addWidget(m_buttons);

    // Runs last because check enters the checking phase, which needs the body layout and the
    // button row to exist.
    check();
}

// m_cancel is never null, as it starts with a flag of its own, so this works even if nothing was
// downloaded. The service's predicate shares ownership, so the flag can outlive the dialog.
AppUpdateDialog::~AppUpdateDialog()
{
    *m_cancel = true; // a download still running stops at its next chunk
}

// Rethrows the stored exception so that the catch clauses can sort it by type. The pointer must
// not be null: rethrowing a null one is undefined.
QString AppUpdateDialog::friendlyErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError&) {
        // Clauses are tried in order, so this one stands before std::exception to give network
        // failures the fixed sentence even if their type derives from it.
        return kUnreachableText;
    } catch (const std::exception& e) {
        // Strips one leading type name: "FormatException: bad file" becomes "bad file". At least
        // one letter must come before "Exception", so a text that starts with a bare "Exception:"
        // is left whole.
        static const QRegularExpression typeWord(QStringLiteral("^[A-Za-z]+Exception:\\s*"));
        QString text = tavrin::errorText(e);
        const QRegularExpressionMatch m = typeWord.match(text);
        if (m.hasMatch())
            text.remove(0, m.capturedLength());
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void AppUpdateDialog::check()
{
    // A new number makes older callbacks stale: once Retry has moved the count from 1 to 2, a late
    // call that still holds 1 is dropped.
    const int generation = ++m_generation;
    m_status = kCheckingText;
    m_error.clear();
    setPhase(UpdatePhase::checking);
    m_service->checkForUpdate(
        [this, generation](UpdateCheckResult result) {
            if (generation != m_generation)
                return;
            // Stored before setPhase, since the page built there reads the versions, size and
            // notes from m_result.
            m_result = result;
            setPhase(result.updateAvailable ? UpdatePhase::available : UpdatePhase::upToDate);
        },
        [this, generation](std::exception_ptr e) {
            if (generation != m_generation)
                return;
            m_error = friendlyErrorText(e);
            setPhase(UpdatePhase::error);
        });
}

void AppUpdateDialog::download()
{
    if (!m_result || !m_result->windows)
        return;
    const int generation = ++m_generation;
    // Each download gets its own flag, so cancelling an earlier one cannot stop this one. The
    // callbacks hold a copy of the pointer because m_cancel may point to a newer flag by the time
    // they run.
    m_cancel = std::make_shared<bool>(false);
    const auto cancel = m_cancel;
    m_fraction = 0;
    m_received = 0;
    m_total = m_result->windows->sizeBytes;
    m_status = AppUpdateService::kConnectingText;
    m_error.clear();
    setPhase(UpdatePhase::downloading);
    m_service->downloadAndInstallUpdate(
        *m_result->windows, [cancel] { return *cancel; },
        [this, generation](double fraction, qint64 received, qint64 total) {
            if (generation != m_generation)
                return;
            m_fraction = fraction;
            m_received = received;
            m_total = total;
            rebuildBody();
        },
        [this, generation](const QString& status) {
            if (generation != m_generation)
                return;
            m_status = status;
            rebuildBody();
        },
        [this, generation] {
            if (generation != m_generation)
                return;
            m_status = kLaunchedText;
            setPhase(UpdatePhase::installerLaunched);
        },
        [this, generation, cancel](std::exception_ptr e) {
            if (generation != m_generation)
                return;
            // A cancelled download is reported as an error too, so the flag decides. If it is set,
            // the offer comes back, still filled from m_result, and can be started again.
            if (*cancel) {
                setPhase(UpdatePhase::available); // a cancelled download is not a failure
                return;
            }
            m_error = friendlyErrorText(e);
            setPhase(UpdatePhase::error);
        });
}

void AppUpdateDialog::setPhase(UpdatePhase phase)
{
    // Must come before rebuildBody, which chooses the page by m_phase.
    m_phase = phase;
    rebuildBody();

    QLayout* row = m_buttons->layout();
    // Index 0 is the stretch, so taking index 1 until one item is left removes just the buttons;
    // Later and Download take two rounds. takeAt gives up ownership of the item, hence the delete,
    // while its widget is retired separately.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(1);
        retire(item->widget()); // may be the button whose click brought us here
        delete item;
    }
    switch (phase) {
    case UpdatePhase::checking:
        connect(addButton(QStringLiteral("Close"), QStringLiteral("updateCloseButton"), false),
                &QPushButton::clicked, this, &QDialog::reject);
        break;
    case UpdatePhase::upToDate:
    case UpdatePhase::installerLaunched:
        connect(addButton(QStringLiteral("Done"), QStringLiteral("updateDoneButton"), true),
                &QPushButton::clicked, this, &QDialog::accept);
        break;
    case UpdatePhase::available:
        // "&&" shows one "&": a single one would mark a keyboard shortcut.
        connect(addButton(QStringLiteral("Later"), QStringLiteral("updateLaterButton"), false),
                &QPushButton::clicked, this, &QDialog::reject);
        connect(addButton(QStringLiteral("Download && Install"), QStringLiteral("updateDownloadButton"), true),
                &QPushButton::clicked, this, &AppUpdateDialog::download);
        break;
    case UpdatePhase::downloading:
        // Only raises the flag: the downloading page stays until the service's error callback
        // finds it set. m_cancel is read at click time, when it is the running download's flag.
        connect(addButton(QStringLiteral("Cancel"), QStringLiteral("updateCancelButton"), false),
                &QPushButton::clicked, this, [this] { *m_cancel = true; });
        break;
    case UpdatePhase::error:
        connect(addButton(QStringLiteral("Close"), QStringLiteral("updateCloseButton"), false),
                &QPushButton::clicked, this, &QDialog::reject);
        connect(addButton(QStringLiteral("Retry"), QStringLiteral("updateRetryButton"), true),
                &QPushButton::clicked, this, &AppUpdateDialog::check);
        break;
    }
}

QPushButton* AppUpdateDialog::addButton(const QString& text, const QString& objectName, bool primary)
{
    auto* button = new QPushButton(text, m_buttons);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    if (!primary)
        KervoTheme::makeTextButton(button);
    m_buttons->layout()->addWidget(button);
    // The dialog may already be on screen, and a child added to a visible parent stays hidden
    // until it is shown.
    button->show();
    return button;
}

// Draws the page for m_phase from the member fields alone, so callers must set those first. A
// non-null m_bar marks a download page that is already built.
void AppUpdateDialog::rebuildBody()
{
    // The downloading body only updates its texts and bar while it stays in that phase.
    if (m_phase == UpdatePhase::downloading && m_bar) {
        m_statusLabel->setText(m_status);
        // While the fraction is 0 the bar keeps its busy look. Afterwards it counts in
        // thousandths: 0.375 puts the bar at 375, and the text below reads 38% because qRound
        // takes 37.5 up.
        if (m_fraction > 0) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(m_fraction * 1000));
        }
        QString progress = AppUpdateService::formatBytes(m_received);
        if (m_total >= 1)
            progress += QStringLiteral(" / ") + AppUpdateService::formatBytes(m_total);
        m_progressText->setText(progress);
        m_percentText->setText(QString::number(qRound(m_fraction * 100)) + QLatin1Char('%'));
        return;
    }
    // A nested layout is its own item: its widgets go later, the layout itself once.
    std::function<void(QLayout*)> clear = [&clear](QLayout* layout) {
        // Items shift down as they are taken, so index 0 is taken until none is left. The lambda
        // lives in a std::function because it has to call itself by name.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget())
                retire(w);
            else if (QLayout* inner = item->layout())
                clear(inner);
            delete item;
        }
    };
    clear(m_bodyLayout);
    // The widgets behind these pointers have just been retired. A null m_bar also makes the next
    // download build its page anew.
    m_bar = nullptr;
    m_statusLabel = m_progressText = m_percentText = nullptr;

    auto rowWithIcon = [this](QLabel* icon, QLabel* text) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        m_bodyLayout->addLayout(row);
    };
    const UpdateCheckResult r = m_result.value_or(UpdateCheckResult{});
    switch (m_phase) {
    case UpdatePhase::checking: {
        auto* row = new QHBoxLayout;
        row->addWidget(new BusySpinner(24, 2.6, m_body));
        row->addWidget(plain(m_status, QStringLiteral("updateStatus"), m_body), 1);
        m_bodyLayout->addLayout(row);
        break;
    }
    case UpdatePhase::upToDate:
        rowWithIcon(iconLabel(KervoIcon::Check, KervoColors::success, m_body),
                    plain(QStringLiteral("Tavrin is up to date!"), QStringLiteral("updateUpToDate"), m_body,
                          QStringLiteral("section")));
        m_bodyLayout->addWidget(plain(QStringLiteral("Installed version: v%1 (Build %2)")
                                          .arg(r.currentVersion)
                                          .arg(r.currentBuild),
                                      QStringLiteral("updateInstalledVersion"), m_body));
        break;
    case UpdatePhase::available: {
        auto* box = DialogParts::box(m_body);
        box->setObjectName(QStringLiteral("updateAvailableBox"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(plain(QStringLiteral("New Version Available: v%1 (Build %2)")
                                       .arg(r.latestVersion)
                                       .arg(r.latestBuild),
                                   QStringLiteral("updateNewVersion"), box, QStringLiteral("section")));
        const qint64 size = r.windows ? r.windows->sizeBytes : 0;
        boxLayout->addWidget(plain(QStringLiteral("Current: v%1 (Build %2)  \u2022  Size: %3")
                                       .arg(r.currentVersion)
                                       .arg(r.currentBuild)
                                       .arg(AppUpdateService::formatBytes(size)),
                                   QStringLiteral("updateCurrentVersion"), box, QStringLiteral("caption")));
        m_bodyLayout->addWidget(box);
        if (!r.releaseNotes.isEmpty()) {
            m_bodyLayout->addWidget(plain(QStringLiteral("What's New"), QStringLiteral("updateNotesHeading"),
                                          m_body, QStringLiteral("section")));
            m_bodyLayout->addWidget(plain(r.releaseNotes, QStringLiteral("updateNotes"), m_body));
        }
        m_bodyLayout->addWidget(plain(QStringLiteral("The update will download, verify its SHA-256 checksum, "
                                                     "and install directly inside the app."),
                                      QStringLiteral("updateNote"), m_body, QStringLiteral("caption")));
        break;
    }
    case UpdatePhase::downloading: {
        m_statusLabel = plain(m_status, QStringLiteral("updateStatus"), m_body, QStringLiteral("section"));
        m_bodyLayout->addWidget(m_statusLabel);
        m_bar = new QProgressBar(m_body);
        m_bar->setObjectName(QStringLiteral("updateProgress"));
        m_bar->setFixedHeight(10);
        m_bar->setTextVisible(false);
        m_bar->setRange(0, 0); // indeterminate until a fraction is known
        m_bodyLayout->addWidget(m_bar);
        auto* row = new QHBoxLayout;
        m_progressText = plain(QString(), QStringLiteral("updateBytes"), m_body, QStringLiteral("caption"));
        m_percentText = plain(QString(), QStringLiteral("updatePercent"), m_body, QStringLiteral("caption"));
        m_percentText->setAlignment(Qt::AlignRight);
        row->addWidget(m_progressText, 1);
        row->addWidget(m_percentText);
        m_bodyLayout->addLayout(row);
        // The bar exists now, so this inner call takes the short path above, fills in the texts
        // and returns; it goes no deeper.
        rebuildBody();
        break;
    }
    case UpdatePhase::installerLaunched:
        rowWithIcon(iconLabel(KervoIcon::Check, KervoColors::success, m_body),
                    plain(m_status, QStringLiteral("updateStatus"), m_body));
        break;
    case UpdatePhase::error: {
        auto* text = plain(m_error, QStringLiteral("updateError"), m_body);
        KervoTheme::setRole(text, QStringLiteral("dialogErrorText"));
        rowWithIcon(iconLabel(KervoIcon::Error, KervoColors::errorText, m_body), text);
        break;
    }
    }
    refit();
    // Rows added to a shown dialog show on the next event round: fit to them then too.
    QMetaObject::invokeMethod(this, &KervoDialog::refit, Qt::QueuedConnection);
}

void AppUpdateDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is the back action: it must not close the dialog while downloading.
    if (event->key() == Qt::Key_Escape && m_phase == UpdatePhase::downloading) {
        // Accepting the key ends its handling here; QDialog's own handler would reject the dialog
        // on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AppUpdateDialog::closeEvent(QCloseEvent* event)
{
    if (m_phase == UpdatePhase::downloading) {
        event->ignore();
        return;
    }
    ++m_generation; // a check still running finishes without effect
    QDialog::closeEvent(event);
}

} // namespace tavrin
