/*
 * Assembles the full-window transfer page and ties it to the window under it. The constructor
 * builds the scope bar and progress strip first, then the TransferPage that is given both, then
 * the Wi-Fi, Bluetooth and backup tabs, which are given that page. open() lays the screen over a
 * window and follows its size through an event filter. Leaving the screen closes the page and then
 * emits closed(), which runs the caller's callback.
 */
#include "data_transfer_screen.h"

#include "core/texts.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "features/data_transfer/screens/installer_tab_slot.h"
#include "features/data_transfer/widgets/backup_file_tab.h"
#include "features/data_transfer/widgets/bluetooth_tab.h"
#include "features/data_transfer/widgets/bundle_file_importer.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_parts.h"
#include "features/data_transfer/widgets/transfer_scope_bar.h"
#include "features/data_transfer/widgets/wifi_receive_card.h"
#include "features/data_transfer/widgets/wifi_share_card.h"
#include "features/staff/models/staff_member.h"
#include "features/staff/services/access_session.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace tavrin {

using namespace transfer_parts;

DataTransferScreen::DataTransferScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataTransferScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Laid over the window: nothing of the screen below may show through.
    KervoTheme::setRole(this, QStringLiteral("fullPage"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 18);
    root->setSpacing(14);

    auto* header = new QHBoxLayout();
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(kervoIcon(KervoIcon::Close, kervoColor(KervoColors::secondaryText), 20, true));
    back->setToolTip(CommonTexts::kClose);
    back->setFixedSize(38, 38);
    KervoTheme::makeTextButton(back);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    auto* title = plain(kTitle, this, QStringLiteral("titleLabel"));
    title->setFont(KervoTheme::font(22, QFont::Bold));
    header->addWidget(title, 1);
    header->addWidget(back);
    root->addLayout(header);

    auto* scopeBar = new TransferScopeBar(this);
    root->addWidget(scopeBar);
    m_progress = new TaskProgressStrip(this);
    root->addWidget(m_progress);
    m_page = new TransferPage(scopeBar, m_progress, this);
    if (AccessSession::instance().enabled()) {
        auto* local = plain(StaffTexts::kStaysOnDevice, this, QStringLiteral("staffStaysLabel"));
        local->setWordWrap(true);
        KervoTheme::setRole(local, QStringLiteral("caption"));
        root->addWidget(local);
    }

    auto* importer = new BundleFileImporter(m_page, this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("transferTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->addTab(scrolling(buildWifiTab(), m_tabs), kWifiTab);
    m_tabs->addTab(scrolling(new BluetoothTab(m_page, importer, m_tabs), m_tabs), kBluetoothTab);
    m_tabs->addTab(scrolling(new BackupFileTab(m_page, importer, m_tabs), m_tabs), kBackupTab);
    // This title holds a real ampersand, so it goes through literal(): a lone one would turn into
    // a shortcut marker and vanish from the tab.
    m_tabs->addTab(createInstallerTab(m_tabs), literal(kInstallerTab));
    root->addWidget(m_tabs, 1);
}

DataTransferScreen::~DataTransferScreen()
{
    // Covers deletion without a close event, such as when the parent window is destroyed. After a
    // normal close this is a second call, so the page's close() must tolerate being repeated.
    m_page->close();
}

// Both cards are given m_page, so the constructor must create it before calling this.
QWidget* DataTransferScreen::buildWifiTab()
{
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 14, 4, 14);
    auto* row = new CardsRow(kSideBySideWidth, tab);
    row->setObjectName(QStringLiteral("wifiCards"));
    layout->addWidget(row);
    layout->addStretch(1);
    m_shareCard = new WifiShareCard(m_page, row);
    row->add(m_shareCard);
    m_receiveCard = new WifiReceiveCard(m_page, row);
    row->add(m_receiveCard);
    return tab;
}

DataTransferScreen* DataTransferScreen::open(QWidget* from, std::function<void()> onClosed)
{
    // Without `from` the screen has no parent and opens as a window of its own, with no size to
    // follow.
    QWidget* window = from ? from->window() : nullptr;
    auto* screen = new DataTransferScreen(window);
    // Qt deletes the screen after it is closed, so callers must not use the returned pointer
    // beyond that.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        screen->setGeometry(window->rect());
        window->installEventFilter(screen);
    }
    connect(screen, &DataTransferScreen::closed, screen, [onClosed = std::move(onClosed)] {
        if (onClosed)
            onClosed();
    });
    screen->show();
    screen->raise();
    return screen;
}

bool DataTransferScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The window already has its new size when this event arrives, so its rect can be copied
    // directly. The event is then passed on, and the window still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DataTransferScreen::closeEvent(QCloseEvent* event)
{
    // The page is closed first, so the callback behind closed() runs after that. WA_DeleteOnClose
    // deletes the screen later, from the event loop, so it still exists when the signal is
    // emitted.
    m_page->close();
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

} // namespace tavrin
