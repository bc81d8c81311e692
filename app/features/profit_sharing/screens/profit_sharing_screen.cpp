/*
 * Shows the active partners and sharing rules in two cards and lets the user add, assign or remove
 * them. The constructor builds the widgets once; applySize then moves the same cards between three
 * arrangements as the window changes. All data arrives through reload, which gathers it in a
 * database job and hands it to apply, where the members are replaced and both lists rebuilt.
 * Dialogs and remove buttons never edit the lists directly: after a change they call reload, so
 * what is shown comes from the database.
 */
#include "profit_sharing_screen.h"

#include "core/platform/async.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_pages.h"
#include "features/products/repositories/product_repository.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/profit_sharing/widgets/assign_products_dialog.h"
#include "features/profit_sharing/widgets/partner_dialogs.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace tavrin {

namespace {

QColor color(QRgb rgb) { return kervoColor(rgb); }

QLabel* roleLabel(const QString& text, const char* role, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    KervoTheme::setRole(l, QString::fromLatin1(role));
    // Partner names and contacts are typed by users; as plain text, something like "<b>" appears
    // literally instead of being rendered as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* iconButton(const QIcon& icon, const QString& tip, const QString& objectName)
{
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    KervoTheme::setRole(b, QStringLiteral("sharingIconButton"));
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(34, 34);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void clearLayout(QVBoxLayout* layout)
{
    // takeAt gives up ownership of the item, and an item does not own its widget, so each is
    // deleted separately. Stretches have no widget. The widgets go through deleteLater, so events
    // still being handled for them can finish first.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// A contact "desk" with 3 links gives "desk", a bullet and "3 products assigned"; a missing or
// blank contact leaves only "3 products assigned". The text always ends with the count part, which
// fillPartners relies on to find where it starts.
QString ProfitSharingScreen::partnerSubtitle(const Partner& partner, int linkedCount)
{
    const QString contact = partner.contact.value_or(QString()).trimmed();
    QString text = contact.isEmpty() ? QString() : contact + QStringLiteral("  \u2022  ");
    return text + QString::number(linkedCount) + QStringLiteral(" ")
        + (linkedCount == 1 ? QStringLiteral("product") : QStringLiteral("products")) + QStringLiteral(" assigned");
}

// Height matters only below the width limit: a window exactly kNarrowBelow wide is Wide however
// short it is, and a narrow one exactly kTallFrom high is NarrowTall.
ProfitSharingScreen::Layout ProfitSharingScreen::layoutFor(const QSize& size)
{
    if (size.width() >= kNarrowBelow)
        return Layout::Wide;
    return size.height() >= kTallFrom ? Layout::NarrowTall : Layout::NarrowScrolling;
}

ProfitSharingScreen::ProfitSharingScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profitSharingScreen"));
    // With this set, Qt fills the widget with the palette's Window colour, also when the screen is
    // a child of another widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(KervoColors::screenBackground));
    setPalette(pal);
    KervoTheme::setRole(this, QStringLiteral("profitSharingScreen"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(16);

    m_titles = new QWidget;
    auto* titles = new QVBoxLayout(m_titles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto* title = new QLabel(kTitle);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setProperty("kervoRole", QStringLiteral("title"));
    title->setWordWrap(true);
    auto* subtitle = new QLabel(kSubtitle);
    subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    subtitle->setProperty("kervoRole", QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    m_addPartnerButton = new QPushButton(kAddPartner);
    m_addPartnerButton->setObjectName(QStringLiteral("addPartnerButton"));
    m_addPartnerButton->setIcon(backOfficeIcon(BackOfficeIcon::Group, color(KervoColors::brandBlue), 18));
    KervoTheme::makeOutlined(m_addPartnerButton);
    m_addPartnerButton->setCursor(Qt::PointingHandCursor);
    m_addRuleButton = new QPushButton(kAddRule);
    m_addRuleButton->setObjectName(QStringLiteral("addRuleButton"));
    m_addRuleButton->setIcon(kervoIcon(KervoIcon::Add, color(KervoColors::surface), 18, true));
    m_addRuleButton->setCursor(Qt::PointingHandCursor);
    // The grid starts empty. The titles and both buttons have no parent until applySize adds them
    // to it.
    m_header = new QGridLayout;
    m_header->setHorizontalSpacing(10);
    m_header->setVerticalSpacing(12);
    root->addLayout(m_header);

    // The badge and list pointers are filled in by makeCard; fillPartners and fillRules write
    // through them later.
    m_partnersCard = makeCard(QStringLiteral("partnersCard"), kPartnersHeading, &m_partnersBadge, &m_partnerList);
    m_rulesCard = makeCard(QStringLiteral("rulesCard"), kRulesHeading, &m_rulesBadge, &m_ruleList);

    m_body = new StatePages(nullptr, 40);
    m_body->setObjectName(QStringLiteral("profitSharingBody"));
    m_cardsPage = new QWidget;
    m_cardsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_cardsPage);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("cardsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scrollContent = new QWidget;
    auto* scrollColumn = new QVBoxLayout(m_scrollContent);
    scrollColumn->setContentsMargins(0, 0, 0, 0);
    scrollColumn->setSpacing(16);
    m_scroll->setWidget(m_scrollContent);
    // The content is the cards side by side or stacked, or in a scroll when the window is short.
    m_layouts = new QStackedWidget;
    m_layouts->addWidget(m_cardsPage);
    m_layouts->addWidget(m_scroll);
    m_body->setContentPage(m_layouts);
    root->addWidget(m_body, 1);

    connect(m_addPartnerButton, &QPushButton::clicked, this, &ProfitSharingScreen::openAddPartner);
    connect(m_addRuleButton, &QPushButton::clicked, this, &ProfitSharingScreen::openAddRule);

    // This must follow the creation of all the widgets, as it is what places the header parts and
    // the cards. The reload comes last because it switches m_body to its loading page.
    applySize(size());
    reload();
}

// Builds a card with a heading, a count badge, a divider and a list that scrolls on its own. The
// badge and the list's layout are returned through the pointers, which must not be null. The card
// itself is returned without a parent; applySize puts it into a layout, which gives it one.
QFrame* ProfitSharingScreen::makeCard(const QString& objectName, const QString& heading, QLabel** badge,
                                      QVBoxLayout** list)
{
    auto* card = new QFrame;
    card->setObjectName(objectName);
    KervoTheme::makeCard(card);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 12);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(roleLabel(heading, "sharingCardHeading"));
    *badge = roleLabel(QStringLiteral("0"), "sharingBadge");
    (*badge)->setObjectName(objectName + QStringLiteral("Badge"));
    head->addWidget(*badge);
    head->addStretch(1);
    col->addLayout(head);
    auto* divider = new QFrame;
    KervoTheme::setRole(divider, QStringLiteral("sharingDivider"));
    col->addWidget(divider);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Rows have to fit the card's width, which is why their labels wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("List"));
    *list = new QVBoxLayout(content);
    (*list)->setContentsMargins(0, 0, 4, 0);
    (*list)->setSpacing(8);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);
    return card;
}

void ProfitSharingScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applySize(event->size());
}

// Rearranges header and cards when the size crosses into another layout; resizing within the same
// layout returns at once. The widgets are moved, never rebuilt, so their contents survive.
void ProfitSharingScreen::applySize(const QSize& size)
{
    const Layout layout = layoutFor(size);
    // m_layoutKnown lets the very first call through even if the computed layout equals the
    // initial value of m_layout; otherwise nothing would be placed.
    if (m_layoutKnown && layout == m_layout)
        return;
    m_layoutKnown = true;
    m_layout = layout;

    // Header: buttons at the right of the title (wide) or wrapped below it (narrow).
    for (QWidget* w : {m_titles, static_cast<QWidget*>(m_addPartnerButton), static_cast<QWidget*>(m_addRuleButton)})
        m_header->removeWidget(w);
    // The two arrangements stretch different columns, 0 when wide and 2 when narrow, so the
    // previous stretch must be cleared or both would share the free width.
    for (int c = 0; c < 3; ++c)
        m_header->setColumnStretch(c, 0);
    if (layout == Layout::Wide) {
        m_header->addWidget(m_titles, 0, 0);
        m_header->addWidget(m_addPartnerButton, 0, 1, Qt::AlignVCenter);
        m_header->addWidget(m_addRuleButton, 0, 2, Qt::AlignVCenter);
        m_header->setColumnStretch(0, 1);
    } else {
        // The titles span all three columns. The buttons take the first two of the next row and
        // the empty third column absorbs the remaining width, keeping them at the left.
        m_header->addWidget(m_titles, 0, 0, 1, 3);
        m_header->addWidget(m_addPartnerButton, 1, 0);
        m_header->addWidget(m_addRuleButton, 1, 1);
        m_header->setColumnStretch(2, 1);
    }

    // Cards.
    m_cardsLayout->removeWidget(m_partnersCard);
    m_cardsLayout->removeWidget(m_rulesCard);
    // The cast holds because the constructor gave m_scrollContent a QVBoxLayout.
    auto* scrollColumn = static_cast<QVBoxLayout*>(m_scrollContent->layout());
    // The cards are taken out of both possible layouts without asking which one holds them;
    // removing a widget that a layout does not contain does nothing.
    scrollColumn->removeWidget(m_partnersCard);
    scrollColumn->removeWidget(m_rulesCard);
    // With the cards gone only the stretch of an earlier NarrowScrolling pass can be left. Kept,
    // it would stay above the cards and another would be added on each return to that layout.
    while (QLayoutItem* item = scrollColumn->takeAt(0))
        delete item;
    for (QFrame* card : {m_partnersCard, m_rulesCard}) {
        // Undoes setFixedHeight from the scrolling layout, which sets both the minimum and the
        // maximum; without this the cards would keep that height in the other layouts.
        card->setMinimumHeight(0);
        card->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    switch (layout) {
    case Layout::Wide:
        // Two fifths and three fifths of the width.
        m_cardsLayout->setDirection(QBoxLayout::LeftToRight);
        m_cardsLayout->addWidget(m_partnersCard, 2);
        m_cardsLayout->addWidget(m_rulesCard, 3);
        break;
    case Layout::NarrowTall:
        m_cardsLayout->setDirection(QBoxLayout::TopToBottom);
        m_cardsLayout->addWidget(m_partnersCard, 1);
        m_cardsLayout->addWidget(m_rulesCard, 1);
        break;
    case Layout::NarrowScrolling:
        // The page around the cards scrolls here, so there is no window height to divide between
        // them. Each gets a fixed height and its list scrolls inside it.
        m_partnersCard->setFixedHeight(kScrollPartnersHeight);
        m_rulesCard->setFixedHeight(kScrollRulesHeight);
        scrollColumn->addWidget(m_partnersCard);
        scrollColumn->addWidget(m_rulesCard);
        scrollColumn->addStretch(1);
        break;
    }
    m_layouts->setCurrentWidget(layout == Layout::NarrowScrolling ? static_cast<QWidget*>(m_scroll) : m_cardsPage);
}

// Loads everything the screen and its dialogs need in one database job. The job captures nothing
// and creates its own repositories, so it does not touch the screen's members; only the two
// callbacks do.
void ProfitSharingScreen::reload()
{
    m_loading = true;
    m_body->showLoading();
    async::run(Lane::Database, this,
        [] {
            ProfitSharingRepository sharing;
            ProductRepository products;
            Loaded loaded;
            loaded.partners = sharing.getPartners();
            loaded.rules = sharing.getRules();
            loaded.products = products.getProducts();
            loaded.categories = products.getCategories();
            loaded.links = sharing.getAllPartnerProductMap();
            // The five results travel together, so lists and links are replaced in one step and
            // not one by one.
            return loaded;
        },
        [this](Loaded loaded) { apply(std::move(loaded)); },
        [this](const QString& error) {
            // The lists of the last successful load stay in the members; only the visible page
            // changes to the error.
            m_loading = false;
            m_body->showError(kLoadFailed + error);
        });
}

void ProfitSharingScreen::apply(Loaded loaded)
{
    m_partners = std::move(loaded.partners);
    m_rules = std::move(loaded.rules);
    m_products = std::move(loaded.products);
    m_categories = std::move(loaded.categories);
    m_links = std::move(loaded.links);
    m_loading = false;
    // All members must be set by now: both fill methods count links through m_links.
    fillPartners();
    fillRules();
    m_body->showContent();
}

int ProfitSharingScreen::linkedCount(qint64 partnerId) const
{
    // Partners without links are absent from the map; value then yields an empty set and the count
    // is 0.
    return int(m_links.value(partnerId).size());
}

// Rebuilds the whole list from m_partners. Rows are not matched with earlier ones, so nothing kept
// in a row widget outlives a reload.
void ProfitSharingScreen::fillPartners()
{
    clearLayout(m_partnerList);
    m_partnersBadge->setText(QString::number(m_partners.size()));
    if (m_partners.isEmpty()) {
        auto* empty = roleLabel(kNoPartners, "sharingEmpty");
        empty->setObjectName(QStringLiteral("noPartners"));
        m_partnerList->addWidget(empty);
    }
    for (const Partner& partner : std::as_const(m_partners)) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("partnerRow"));
        KervoTheme::setRole(row, QStringLiteral("sharingRow"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 10, 8, 10);
        rl->setSpacing(12);
        // A name of blanks only gives an empty avatar, as there is no first letter to show.
        const QString trimmed = partner.name.trimmed();
        auto* avatar = roleLabel(trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper(), "sharingAvatar");
        avatar->setObjectName(QStringLiteral("partnerAvatar"));
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        rl->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = roleLabel(partner.name, "sharingRowTitle");
        name->setObjectName(QStringLiteral("partnerName"));
        name->setWordWrap(true);
        // "•  3 products assigned" wraps as a whole, after the contact, never inside itself nor
        // after its bullet.
        const int linked = linkedCount(partner.id.value_or(-1));
        QString shown = partnerSubtitle(partner, linked);
        // The last bullet is the separator even when the contact contains bullets of its own. For
        // "desk" and 3 links it is at index 6, and the spaces before it stay ordinary, which is
        // where the line may break. Without a contact there is none; the text is then as long as
        // the subtitle of an empty partner, 19 - 19 = 0, so all of it is glued.
        const qsizetype bullet = shown.lastIndexOf(QChar(0x2022));
        const qsizetype glued = bullet >= 0 ? bullet : shown.size() - partnerSubtitle(Partner{}, linked).size();
        shown.replace(glued, shown.size() - glued, shown.mid(glued).replace(QLatin1Char(' '), QChar(0x00A0)));
        auto* sub = roleLabel(shown, "sharingRowCaption");
        sub->setObjectName(QStringLiteral("partnerSubtitle"));
        sub->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(sub);
        rl->addLayout(texts, 1);
        auto* assign = iconButton(kervoIcon(KervoIcon::Inventory, color(KervoColors::brandBlue), 20), kAssignTip,
                                  QStringLiteral("assignProductsButton"));
        auto* remove = iconButton(backOfficeIcon(BackOfficeIcon::Delete, color(KervoColors::danger), 20), kDeletePartnerTip,
                                  QStringLiteral("deletePartnerButton"));
        rl->addWidget(assign);
        rl->addWidget(remove);
        // The click comes long after this loop, when m_partners may have been replaced, so the
        // handler keeps its own copy instead of a reference.
        const Partner copy = partner;
        connect(assign, &QPushButton::clicked, this, [this, copy] { openAssign(copy); });
        const qint64 id = partner.id.value_or(-1);
        connect(remove, &QPushButton::clicked, this, [this, id] { retirePartner(id); });
        m_partnerList->addWidget(row);
    }
    // Takes up the free height so that a few rows stay at the top. clearLayout removes it again
    // before the next fill.
    m_partnerList->addStretch(1);
}

void ProfitSharingScreen::fillRules()
{
    clearLayout(m_ruleList);
    m_rulesBadge->setText(QString::number(m_rules.size()) + QStringLiteral(" Active"));
    if (m_rules.isEmpty()) {
        auto* empty = roleLabel(kNoRules, "sharingEmpty");
        empty->setObjectName(QStringLiteral("noRules"));
        m_ruleList->addWidget(empty);
    }
    for (const ProfitSharingRule& rule : std::as_const(m_rules)) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("ruleRow"));
        KervoTheme::setRole(row, QStringLiteral("sharingRow"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(14, 10, 8, 10);
        rl->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Without a joined name the id is shown instead, as in "Partner #5".
        auto* name = roleLabel(rule.partnerName ? *rule.partnerName
                                                : QStringLiteral("Partner #") + QString::number(rule.partnerId),
                               "sharingRowTitle");
        name->setObjectName(QStringLiteral("rulePartner"));
        name->setWordWrap(true);
        // The link count is passed for every rule, but scopeDescription uses it only for the
        // partner's-products scope.
        auto* scope = roleLabel(QStringLiteral("Scope: ") + rule.scopeDescription(linkedCount(rule.partnerId)),
                                "sharingRowCaption");
        scope->setObjectName(QStringLiteral("ruleScope"));
        scope->setWordWrap(true);
        texts->addWidget(name);
        texts->addWidget(scope);
        rl->addLayout(texts, 1);
        auto* badge = roleLabel(rule.formattedShareBadge(), "sharingShare");
        badge->setObjectName(QStringLiteral("ruleShare"));
        rl->addWidget(badge, 0, Qt::AlignVCenter);
        auto* remove = iconButton(backOfficeIcon(BackOfficeIcon::Delete, color(KervoColors::danger), 20), kDeleteRuleTip,
                                  QStringLiteral("deleteRuleButton"));
        rl->addWidget(remove);
        const qint64 id = rule.id.value_or(-1);
        connect(remove, &QPushButton::clicked, this, [this, id] { retireRule(id); });
        m_ruleList->addWidget(row);
    }
    m_ruleList->addStretch(1);
}

void ProfitSharingScreen::openAddPartner()
{
    QPointer<ProfitSharingScreen> self(this);
    // The guarded pointer turns null when the screen is destroyed, so a callback arriving after
    // that does nothing.
    auto* dialog = new AddPartnerDialog([self] {
        if (self)
            self->reload();
    }, this);
    // open returns at once, so the dialog cannot live on the stack; it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ProfitSharingScreen::openAssign(const Partner& partner)
{
    QPointer<ProfitSharingScreen> self(this);
    // The dialog starts from the links of the last load; a partner without any gets an empty set.
    auto* dialog = new AssignProductsDialog(partner, m_products, m_links.value(partner.id.value_or(-1)), [self] {
        if (self)
            self->reload();
    }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ProfitSharingScreen::openAddRule()
{
    // A rule has to belong to a partner, so with none loaded a message appears instead of the
    // dialog.
    if (m_partners.isEmpty()) {
        SnackBar::show(this, kNeedPartner, SnackBar::kDefaultDurationMs);
        return;
    }
    QPointer<ProfitSharingScreen> self(this);
    auto* dialog = new AddRuleDialog(m_partners, m_products, m_categories, m_links, [self] {
        if (self)
            self->reload();
    }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ProfitSharingScreen::retirePartner(qint64 id)
{
    // The id is captured by value, so the job needs nothing from the screen. Success reloads
    // everything and does not just drop the row, because the partner's rules leave the rules list
    // too. On failure the lists stay as they are and the message is shown.
    async::run(Lane::Database, this, [id] { return ProfitSharingRepository().deletePartner(id); }, [this](int) { reload(); },
        [this](const QString& message) { SnackBar::show(this, message); });
}

void ProfitSharingScreen::retireRule(qint64 id)
{
    // The number of changed rows is ignored: even when it is 0, the reload brings the list in line
    // with the database.
    async::run(Lane::Database, this, [id] { return ProfitSharingRepository().deleteRule(id); }, [this](int) { reload(); },
        [this](const QString& message) { SnackBar::show(this, message); });
}

} // namespace tavrin
