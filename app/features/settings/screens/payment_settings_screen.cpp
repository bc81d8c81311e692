/*
 * Shows the store's settings as a scrolling page of cards, reads them from the database and writes
 * them back on request. The constructor builds the widgets and then starts load(), which reads in
 * a Database job and fills the fields in its callback; save() goes the other way, copying the
 * fields into plain values before its job starts. Flags for loading, saving and resetting turn
 * away clicks at the wrong moment, and job callbacks check a QPointer because the screen may be
 * gone by then. Backup, staff access, data transfer and updates are reached through SettingsHooks,
 * whose entries may be empty.
 */
#include "payment_settings_screen.h"

#include "core/audit/settings_audit.h"
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_pages.h"
#include "features/settings/screens/settings_hooks.h"
#include "features/settings/widgets/merchant_qr_card.h"
#include "features/settings/widgets/reset_transaction_dialog.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>

namespace tavrin {

namespace {

constexpr int kLogoSide = 132;

// Wrapping matters because the page has no horizontal scroll bar: a long line that could not wrap
// would be cut off in a narrow window.
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setProperty("kervoRole", role);
    return l;
}

// A white card with a bold title and a grey line under it.
QVBoxLayout* card(QWidget* parent, const QString& title, const QString& line, const QString& name)
{
    // The layout is returned rather than the frame, so callers can append to it and still reach
    // the frame through parentWidget(). Widgets they created under the page move under this frame
    // when they are added.
    auto* c = new QFrame(parent);
    c->setObjectName(name);
    KervoTheme::makeCard(c);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);
    auto* t = new QLabel(title, c);
    t->setWordWrap(true);
    KervoTheme::setRole(t, QStringLiteral("sectionTitle"));
    v->addWidget(t);
    if (!line.isEmpty())
        v->addWidget(roleLabel(line, QStringLiteral("subtitle"), c));
    return v;
}

// A set hook wins outright. Without one the version is the application's, or TAVRIN_VERSION when
// that is empty, and the build is "1": version 2.4.0 ends up as "v2.4.0 (Build 1)" in load(). The
// call is made inside load()'s job, so a hook must not touch widgets.
std::pair<QString, QString> appVersion()
{
    if (SettingsHooks::currentAppVersion)
        return SettingsHooks::currentAppVersion();
    const QString v = QCoreApplication::applicationVersion();
    return {v.isEmpty() ? QStringLiteral(TAVRIN_VERSION) : v, QStringLiteral("1")};
}

// The logo as drawn in the box, or a null image when the path names no readable picture.
QImage readLogo(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    // QImage rather than QPixmap, because this runs inside a job and QPixmap belongs to the GUI
    // thread.
    QImage image(path);
    if (image.isNull())
        return {};
    // The bound is 264 x 264 with the aspect kept, so 4000 x 2000 becomes 264 x 132 and the
    // callback never handles the full picture. Twice the box side is enough for the 120-pixel
    // drawing area up to a device pixel ratio of 2.2.
    return image.scaled(kLogoSide * 2, kLogoSide * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

PaymentSettingsScreen::PaymentSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentSettingsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("page"));
    // The widgets must exist first: load() switches m_pages at once and its callback writes into
    // the fields.
    buildUi();
    load();
}

PaymentSettingsScreen::~PaymentSettingsScreen() = default;

// Creates the widgets in their wide arrangement only. applyWidth() later turns the header,
// merchant and branding layouts, which is why those are kept in members.
void PaymentSettingsScreen::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new StatePages(this, 40);
    m_pages->spinner()->setObjectName(QStringLiteral("settingsLoadingIndicator"));
    root->addWidget(m_pages);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; scroll->setWidget(page) below takes ownership of it and of the cards
    // built under it.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 20, 24, 32);
    v->setSpacing(16);

    // Heading and save.
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_headerLayout->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = roleLabel(kHeading, QStringLiteral("title"), page);
    heading->setObjectName(QStringLiteral("settingsHeading"));
    titles->addWidget(heading);
    titles->addWidget(roleLabel(kSubheading, QStringLiteral("subtitle"), page));
    m_headerLayout->addLayout(titles, 1);
    m_saveButton = new QPushButton(kervoIcon(KervoIcon::Tick, kervoColor(KervoColors::onAccent), 18, true), kSave, page);
    m_saveButton->setObjectName(QStringLiteral("saveSettingsButton"));
    m_saveSpinner = new BusySpinner(16, kervoColor(KervoColors::onAccent), m_saveButton);
    // The spinner lies on top of the button as its child, so mouse events have to pass through it.
    m_saveSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_saveSpinner->hide();
    m_headerLayout->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    v->addLayout(m_headerLayout);

    v->addWidget(buildBranding(page));

    m_merchantsLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_merchantsLayout->setSpacing(16);
    m_gcash = new MerchantQrCard(kGcashTitle, kGcashNote, QStringLiteral("gcash"), page);
    m_maya = new MerchantQrCard(kMayaTitle, kMayaNote, QStringLiteral("maya"), page);
    m_merchantsLayout->addWidget(m_gcash, 1);
    m_merchantsLayout->addWidget(m_maya, 1);
    v->addLayout(m_merchantsLayout);

    QVBoxLayout* transfer = card(page, kTransferTitle, kTransferLine, QStringLiteral("dataTransferCard"));
    auto* transferButton = new QPushButton(kOpenTransfer, page);
    transferButton->setObjectName(QStringLiteral("openDataTransferButton"));
    KervoTheme::makeOutlined(transferButton);
    transfer->addWidget(transferButton, 0, Qt::AlignLeft);
    v->addWidget(transfer->parentWidget());

    // This hook is looked at once, while building: setting it later does not add the card.
    if (SettingsHooks::backupCard) {
        QPointer<PaymentSettingsScreen> self(this);
        // A restore may bring the backup's store settings: show them.
        v->addWidget(SettingsHooks::backupCard(page, [self] {
            if (self)
                self->load();
        }));
    }
    QVBoxLayout* staff = card(page, kStaffTitle, kStaffLine, QStringLiteral("staffAccessCard"));
    // "&" would mark a shortcut letter on a button: double it to show it.
    auto* staffButton = new QPushButton(QString(kOpenStaff).replace(QLatin1Char('&'), QStringLiteral("&&")), page);
    staffButton->setObjectName(QStringLiteral("openStaffAccessButton"));
    KervoTheme::makeOutlined(staffButton);
    staff->addWidget(staffButton, 0, Qt::AlignLeft);
    v->addWidget(staff->parentWidget());
    // The enabled state is decided here once; the click handler tests the hook again, so one
    // cleared in the meantime is not called.
    staffButton->setEnabled(bool(SettingsHooks::openStaffAccess));
    connect(staffButton, &QPushButton::clicked, this, [this] {
        if (SettingsHooks::openStaffAccess)
            SettingsHooks::openStaffAccess(this);
    });

    QVBoxLayout* updates = card(page, kUpdatesTitle, QString(), QStringLiteral("appUpdatesCard"));
    m_versionBadge = new QLabel(page);
    m_versionBadge->setObjectName(QStringLiteral("versionBadge"));
    KervoTheme::setRole(m_versionBadge, QStringLiteral("badge"));
    updates->addWidget(m_versionBadge, 0, Qt::AlignLeft);
    updates->addWidget(roleLabel(kUpdatesLine, QStringLiteral("subtitle"), page));
    auto* updateButton = new QPushButton(kCheckUpdates, page);
    updateButton->setObjectName(QStringLiteral("checkUpdatesButton"));
    KervoTheme::makeOutlined(updateButton);
    updates->addWidget(updateButton, 0, Qt::AlignLeft);
    v->addWidget(updates->parentWidget());

    QVBoxLayout* reset = card(page, kResetTitle, kResetLine, QStringLiteral("resetCard"));
    m_resetButton = new QPushButton(kResetButton, page);
    m_resetButton->setObjectName(QStringLiteral("resetTransactionsButton"));
    KervoTheme::makeDanger(m_resetButton);
    m_resetSpinner = new BusySpinner(16, kervoColor(KervoColors::onAccent), m_resetButton);
    m_resetSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resetSpinner->hide();
    reset->addWidget(m_resetButton, 0, Qt::AlignLeft);
    v->addWidget(reset->parentWidget());
    v->addStretch(1);
    scroll->setWidget(page);
    m_pages->setContentPage(scroll);

    connect(m_saveButton, &QPushButton::clicked, this, &PaymentSettingsScreen::save);
    connect(transferButton, &QPushButton::clicked, this, &PaymentSettingsScreen::openDataTransfer);
    connect(updateButton, &QPushButton::clicked, this, &PaymentSettingsScreen::checkForUpdates);
    connect(m_resetButton, &QPushButton::clicked, this, &PaymentSettingsScreen::askReset);
}

// Returns the card's frame for buildUi() to place. The field cells are created here but not yet
// put into m_brandingGrid; applyWidth() gives them their rows and columns.
QWidget* PaymentSettingsScreen::buildBranding(QWidget* parent)
{
    QVBoxLayout* v = card(parent, kBrandingTitle, kBrandingLine, QStringLiteral("brandingCard"));
    QWidget* c = v->parentWidget();
    auto* body = new QBoxLayout(QBoxLayout::LeftToRight);
    body->setSpacing(20);
    m_brandingBody = body;

    m_logoColumn = new QWidget(c);
    auto* lc = new QVBoxLayout(m_logoColumn);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(8);
    m_logoBox = new QLabel(kStoreLogo, m_logoColumn);
    m_logoBox->setObjectName(QStringLiteral("logoBox"));
    m_logoBox->setFixedSize(kLogoSide, kLogoSide);
    m_logoBox->setAlignment(Qt::AlignCenter);
    KervoTheme::setRole(m_logoBox, QStringLiteral("logoBox"));
    lc->addWidget(m_logoBox, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_logoButton = new QPushButton(kUpload, m_logoColumn);
    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    KervoTheme::makeOutlined(m_logoButton);
    m_removeLogoButton = new QPushButton(m_logoColumn);
    m_removeLogoButton->setObjectName(QStringLiteral("removeLogoButton"));
    m_removeLogoButton->setToolTip(kRemoveLogo);
    m_removeLogoButton->setIcon(kervoIcon(KervoIcon::Close, kervoColor(KervoColors::danger), 18));
    KervoTheme::makeTextButton(m_removeLogoButton);
    buttons->addStretch(1);
    buttons->addWidget(m_logoButton);
    buttons->addWidget(m_removeLogoButton);
    buttons->addStretch(1);
    lc->addLayout(buttons);
    lc->addStretch(1);
    body->addWidget(m_logoColumn, 0);

    auto* fields = new QWidget(c);
    m_brandingGrid = new QGridLayout(fields);
    m_brandingGrid->setContentsMargins(0, 0, 0, 0);
    m_brandingGrid->setHorizontalSpacing(14);
    m_brandingGrid->setVerticalSpacing(10);
    // Builds one cell, hands its input out through `out` and appends the cell to m_brandingCells.
    // The order of the calls below is fixed, since applyWidth() places cells by index, from 0 for
    // the name to 4 for the threshold.
    auto field = [&](const QString& caption, const QString& hint, const QString& name, QLineEdit** out,
                     const QString& note = {}) {
        auto* cell = new QWidget(fields);
        auto* cv = new QVBoxLayout(cell);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(4);
        cv->addWidget(roleLabel(caption, QStringLiteral("fieldLabel"), cell));
        auto* edit = new QLineEdit(cell);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        cv->addWidget(edit);
        if (!note.isEmpty())
            cv->addWidget(roleLabel(note, QStringLiteral("caption"), cell));
        *out = edit;
        m_brandingCells.append(cell);
    };
    field(kNameField, kNameHint, QStringLiteral("storeNameInput"), &m_name);
    field(kTaglineField, kTaglineHint, QStringLiteral("taglineInput"), &m_tagline);
    field(kPhoneField, kPhoneHint, QStringLiteral("phoneInput"), &m_phone);
    field(kAddressField, kAddressHint, QStringLiteral("addressInput"), &m_address);
    field(kThresholdField, kThresholdHint, QStringLiteral("thresholdInput"), &m_threshold, kThresholdNote);
    // Only a hint for on-screen keyboards: letters can still be typed, so save() has to cope with
    // text that is no number.
    m_threshold->setInputMethodHints(Qt::ImhDigitsOnly);
    m_threshold->setText(QStringLiteral("100"));
    body->addWidget(fields, 1);
    v->addLayout(body);

    connect(m_logoButton, &QPushButton::clicked, this, &PaymentSettingsScreen::pickLogo);
    connect(m_removeLogoButton, &QPushButton::clicked, this, &PaymentSettingsScreen::removeLogo);
    return c;
}

// Runs again after a restore or a data transfer and then replaces edits that were not saved.
// m_loading goes up first, so save() does nothing until the fields hold stored values.
void PaymentSettingsScreen::load()
{
    m_loading = true;
    m_pages->showLoading();
    // Carries the three reads as one value, so the callback fills the form in a single step.
    struct Loaded {
        PaymentSettings payment;
        StoreSettings store;
        std::pair<QString, QString> version;
    };
    QPointer<PaymentSettingsScreen> self(this);
    async::run(Lane::Database, this, [] { return Loaded{PaymentSettingsService::load(), StoreSettingsService::load(), appVersion()}; },
        [self](Loaded l) {
            if (!self)
                return;
            self->m_versionText = QStringLiteral("v") + l.version.first + QStringLiteral(" (Build ") + l.version.second
                                  + QStringLiteral(")");
            self->m_versionBadge->setText(self->m_versionText);
            self->m_versionBadge->setVisible(!self->m_versionText.isEmpty());
            self->m_name->setText(l.store.storeName);
            self->m_tagline->setText(l.store.tagline);
            self->m_phone->setText(l.store.phone);
            self->m_address->setText(l.store.address);
            self->m_threshold->setText(QString::number(l.store.priorityResetLimit));
            // Starts a job of its own for the picture; loaded() does not wait for the logo to be
            // drawn.
            self->setLogoPath(l.store.logoPath);
            self->m_gcash->setValues(l.payment.gcashName, l.payment.gcashNumber, l.payment.gcashQrData);
            self->m_maya->setValues(l.payment.mayaName, l.payment.mayaNumber, l.payment.mayaQrData);
            // Cleared before loaded() goes out, so a receiver of that signal can already call
            // save().
            self->m_loading = false;
            self->m_pages->showContent();
            // Places the branding cells for the present width without waiting for a resize event.
            self->applyWidth(self->width());
            Q_EMIT self->loaded();
        },
        // The error in place of the form: nothing half-loaded can be saved over the settings.
        [self](const QString& error) {
            if (!self)
                return;
            // m_loading stays true here, which is what keeps save() shut until a later load()
            // succeeds.
            self->m_pages->showError(kLoadFailed + error);
        });
}

// Takes over the path at once and draws the picture later. The path is kept even when no picture
// can be read from it, so save() writes what was set, not what the box shows.
void PaymentSettingsScreen::setLogoPath(const QString& path)
{
    m_logoPath = path;
    // Until the picture is read the box shows the placeholder.
    m_logoBox->setPixmap(QPixmap());
    // A QLabel holds either a picture or a text, and setting one clears the other: the text must
    // come after the null pixmap.
    m_logoBox->setText(kStoreLogo);
    m_logoButton->setText(kUpload);
    m_removeLogoButton->setVisible(false);
    // Numbers each request so that a late answer is dropped. If picture A starts as 1 and B as 2,
    // A's callback finds 1 != 2 and returns, leaving the box to B. Removing the logo counts too,
    // so a picture still being read cannot come back.
    const quint64 generation = ++m_logoGeneration;
    QPointer<PaymentSettingsScreen> self(this);
    async::run(Lane::Database, this, [path] { return readLogo(path); },
        [self, generation](QImage image) {
            if (!self || generation != self->m_logoGeneration || image.isNull())
                return;
            // Scaled in device pixels and then marked with the ratio to stay sharp: at 1.5 the
            // bound is 120 * 1.5 = 180 pixels, shown as 120 logical ones inside the 132-pixel box.
            const qreal dpr = self->devicePixelRatioF();
            QPixmap pm = QPixmap::fromImage(image.scaled(int((kLogoSide - 12) * dpr), int((kLogoSide - 12) * dpr),
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pm.setDevicePixelRatio(dpr);
            self->m_logoBox->setPixmap(pm);
            self->m_logoButton->setText(kChange);
            self->m_removeLogoButton->setVisible(true);
        },
        [](const QString&) {});
}

void PaymentSettingsScreen::pickLogo()
{
    std::optional<QString> path;
    try {
        path = plugins().filePicker().openFile(this, kPickLogoTitle, kLogoFilter);
    } catch (const std::exception& e) {
        SnackBar::show(this, QString::fromUtf8(e.what()), SnackBar::Kind::Error);
        return;
    }
    // No value means nothing was picked and leaves the present logo alone. Removal is different:
    // it passes an empty path.
    if (path)
        setLogoPath(*path);
}

void PaymentSettingsScreen::removeLogo() { setLogoPath(QString()); }

// The spinner takes the place of the tick icon. Its position is worked out on each call because
// the button's height depends on the layout: a 40-pixel button and a 16-pixel spinner give y = 12.
void PaymentSettingsScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_saveButton->setIcon(saving ? QIcon() : kervoIcon(KervoIcon::Tick, kervoColor(KervoColors::onAccent), 18, true));
    m_saveSpinner->move(18, (m_saveButton->height() - m_saveSpinner->height()) / 2);
    m_saveSpinner->setVisible(saving);
}

void PaymentSettingsScreen::save()
{
    if (m_saving || m_loading)
        return;
    setSaving(true);
    bool ok = false;
    // Blanks around the number are fine: " 250 " gives 250. Empty text, letters or a number too
    // large for int leave ok false, and the default limit is saved instead.
    const int parsed = m_threshold->text().trimmed().toInt(&ok);
    StoreSettings store;
    // The widgets are read here, before the job, which gets its own copies: typing during a save
    // does not change what is written.
    store.storeName = m_name->text();
    store.tagline = m_tagline->text();
    store.phone = m_phone->text();
    store.address = m_address->text();
    store.logoPath = m_logoPath;
    store.priorityResetLimit = ok ? parsed : StoreSettingsService::kDefaultPriorityResetLimit;
    const PaymentSettings payment{m_gcash->name(), m_gcash->number(), m_gcash->payload(),
                                  m_maya->name(),  m_maya->number(),  m_maya->payload()};
    QPointer<PaymentSettingsScreen> self(this);
    async::run(Lane::Database, this,
        [store, payment] {
            // Store settings are written before payment settings within one call. The inner lambda
            // refers to the job's copies by reference, so it must not be kept beyond the job.
            saveSettingsRecorded(DatabaseHelper::instance().database(), [&] {
                StoreSettingsService::save(store);
                PaymentSettingsService::save(payment);
            });
        },
        [self] {
            if (!self)
                return;
            self->setSaving(false);
            SnackBar::show(self, kSaved, 4000);
            Q_EMIT self->saved();
        },
        // Said plainly rather than leaving the button spinning; what was written stays written.
        [self](const QString& error) {
            if (!self)
                return;
            // The fields still hold the user's text, so the next click tries the same save again.
            self->setSaving(false);
            SnackBar::show(self, kSaveFailed + error, SnackBar::Kind::Error);
        });
}

void PaymentSettingsScreen::openDataTransfer()
{
    if (!SettingsHooks::openDataTransfer) {
        SnackBar::show(this, kTransferUnavailable);
        return;
    }
    // The hook gets a callback that reloads the form, as a transfer can bring in other settings.
    // The QPointer covers a screen closed before the callback is made.
    QPointer<PaymentSettingsScreen> self(this);
    SettingsHooks::openDataTransfer(this, [self] {
        if (self)
            self->load();
    });
}

void PaymentSettingsScreen::checkForUpdates()
{
    // Unlike the staff button, this one stays clickable without its hook and answers with a
    // message.
    if (!SettingsHooks::openUpdateDialog) {
        SnackBar::show(this, kUpdatesUnavailable);
        return;
    }
    SettingsHooks::openUpdateDialog(this);
}

void PaymentSettingsScreen::setResetting(bool resetting)
{
    m_resetting = resetting;
    m_resetButton->setEnabled(!resetting);
    m_resetSpinner->move(12, (m_resetButton->height() - m_resetSpinner->height()) / 2);
    m_resetSpinner->setVisible(resetting);
}

void PaymentSettingsScreen::askReset()
{
    if (m_resetting)
        return;
    // The busy state starts only after the confirmation, so a cancelled dialog leaves the button
    // usable.
    QPointer<PaymentSettingsScreen> self(this);
    ResetTransactionDialog::ask(this, [self](bool confirmed) {
        if (!self || !confirmed)
            return;
        self->setResetting(true);
        async::run(Lane::Database, self.data(),
            [] {
                // The records go first; if that throws, the priority number is left as it was.
                DatabaseHelper::instance().resetTransactionData();
                StoreSettingsService::resetPriorityNumber();
            },
            [self] {
                if (!self)
                    return;
                // m_resetting stays set after a success, so the button remains disabled until the
                // owner replaces the screen. The signal comes last because its receiver may delete
                // this object.
                SnackBar::show(self, kResetDone);
                Q_EMIT self->transactionDataReset();
            },
            [self](const QString& error) {
                if (!self)
                    return;
                self->setResetting(false);
                SnackBar::show(self, kResetFailed + error, SnackBar::Kind::Error);
            });
    });
}

void PaymentSettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Works from the screen's own width and can be repeated freely. At 700 everything is stacked; at
// 760 the header and branding run side by side while the merchant cards are still stacked; from
// 820 those stand side by side too.
void PaymentSettingsScreen::applyWidth(int width)
{
    const bool narrow = width < kNarrow;
    m_headerLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_saveButton->setSizePolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_merchantsLayout->setDirection(width >= kMerchantsSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_brandingBody->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Takes the cells out of the grid only; they stay children of the fields widget, with their
    // text, and are added again below with a new row and span.
    for (QWidget* cell : m_brandingCells)
        m_brandingGrid->removeWidget(cell);
    if (narrow) {
        for (int i = 0; i < m_brandingCells.size(); ++i)
            m_brandingGrid->addWidget(m_brandingCells.at(i), i, 0, 1, 10);
    } else {
        // Name and tagline 3 : 2, then contact and address, then the threshold.
        m_brandingGrid->addWidget(m_brandingCells.at(0), 0, 0, 1, 6);
        m_brandingGrid->addWidget(m_brandingCells.at(1), 0, 6, 1, 4);
        m_brandingGrid->addWidget(m_brandingCells.at(2), 1, 0, 1, 5);
        m_brandingGrid->addWidget(m_brandingCells.at(3), 1, 5, 1, 5);
        // The indices follow the field() calls in buildBranding(). A further field needs a place
        // in this branch too, or the wide grid would leave it out.
        m_brandingGrid->addWidget(m_brandingCells.at(4), 2, 0, 1, 5);
    }
    // Equal stretch makes a cell's width follow its span. At 726 pixels with nine gaps of 14, a
    // column gets (726 - 126) / 10 = 60, so the name is 6 * 60 + 5 * 14 = 430 wide and the tagline
    // 4 * 60 + 3 * 14 = 282.
    for (int c = 0; c < 10; ++c)
        m_brandingGrid->setColumnStretch(c, 1);
}

} // namespace tavrin
