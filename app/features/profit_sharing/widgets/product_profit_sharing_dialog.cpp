/*
 * Lists the partner shares defined for one product and lets the user add or delete them. The main
 * dialog loads its rules on the database lane and rebuilds the rows on the result, and repeats
 * this after each successful addition or deletion before it calls onChanged. Partners are either
 * supplied by the caller or read along with the rules. A second, smaller dialog collects partner,
 * calculation and value for a new share and submits it as a product rule; its callback triggers
 * the reload in the main one.
 */
#include "product_profit_sharing_dialog.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/error_box.h"
#include "core/widgets/snack_bar.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

QColor color(QRgb rgb) { return kervoColor(rgb); }

QString partnerNameOf(const ProfitSharingRule& rule)
{
    // A rule may come without a partner name; the row then reads for example "Partner #7", so it
    // can still be told apart.
    return rule.partnerName ? *rule.partnerName : QStringLiteral("Partner #") + QString::number(rule.partnerId);
}

// A title of at most two lines: cut with an ellipsis when it needs more.
QString twoLines(const QString& text, const QFont& font, int width)
{
    // Measures the text as one line against two widths less some slack, as word wrapping can leave
    // the end of the first line empty. With width 500 and an average character of 8, up to 968
    // pixels pass unchanged; anything longer is cut to 952.
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width * 2 - fm.averageCharWidth() * 4)
        return text;
    return fm.elidedText(text, Qt::ElideRight, width * 2 - fm.averageCharWidth() * 6);
}

} // namespace

// The profit per unit is selling price minus capital price: 120 and 90 give 30. It is negative
// when the product costs more than it sells for.
QString ProductProfitSharingDialog::subtitleText(const Product& product)
{
    return QStringLiteral("Code: ") + product.code + QStringLiteral("  \u2022  Profit per unit: ")
        + formatMoney(product.sellingPrice - product.capitalPrice);
}

QString ProductProfitSharingDialog::describe(const ProfitSharingRule& rule, const Product& product)
{
    const double profit = product.sellingPrice - product.capitalPrice;
    // The amount per unit is taken from the full selling price: 10 percent at a price of 200 gives
    // 20, whatever the product cost.
    if (rule.calculationType == CalculationType::kPercentageRevenue)
        return formatAmount(rule.shareValue, 1) + QStringLiteral("% of revenue (\u2248 ")
            + formatMoney(product.sellingPrice * rule.shareValue / 100.0) + QStringLiteral(" / unit)");
    // Here the base is what remains after cost: with price 200 and cost 150, 10 percent gives 5. A
    // product sold below cost gives a negative amount.
    if (rule.calculationType == CalculationType::kPercentage)
        return formatAmount(rule.shareValue, 1) + QStringLiteral("% of profit (\u2248 ")
            + formatMoney(profit * rule.shareValue / 100.0) + QStringLiteral(" / unit)");
    return QStringLiteral("Fixed: ") + formatMoney(rule.shareValue) + QStringLiteral(" / unit");
}

// For callers that already have the partners. Wrapping the list in std::optional makes the call
// choose the private constructor; the bare list would match this one again.
ProductProfitSharingDialog::ProductProfitSharingDialog(const Product& product, QList<Partner> partners,
                                                       std::function<void()> onChanged, QWidget* parent)
    : ProductProfitSharingDialog(product, std::optional(std::move(partners)), std::move(onChanged), parent)
{
}

// The null optional asks load to read the partners from the database. It differs from an empty
// list, which counts as supplied and is not read again.
ProductProfitSharingDialog::ProductProfitSharingDialog(const Product& product, std::function<void()> onChanged,
                                                       QWidget* parent)
    : ProductProfitSharingDialog(product, std::nullopt, std::move(onChanged), parent)
{
}

ProductProfitSharingDialog::ProductProfitSharingDialog(const Product& product,
                                                       std::optional<QList<Partner>> partners,
                                                       std::function<void()> onChanged, QWidget* parent)
    : KervoDialog({.title = kTitlePrefix + product.name}, parent), m_product(product),
      m_partners(partners.value_or(QList<Partner>())), m_readPartners(!partners), m_onChanged(std::move(onChanged))
{
    setWidthLimit(580);
    setObjectName(QStringLiteral("productProfitSharingDialog"));
    setHeightLimit(0.85, 540);
    // The base class received the full title; its label is then given the shortened text, measured
    // with the label's own font.
    titleLabel()->setText(twoLines(kTitlePrefix + product.name, titleLabel()->font(), 500));
    setSubtitle(subtitleText(product));
    QWidget* page = body()->parentWidget();

    m_bar = new QWidget(page);
    m_bar->setObjectName(QStringLiteral("shareBar"));
    m_barLayout = new QGridLayout(m_bar);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setHorizontalSpacing(10);
    m_barLayout->setVerticalSpacing(8);
    m_count = DialogParts::label(QStringLiteral("0") + kCountSuffix, QStringLiteral("section"), m_bar);
    m_count->setObjectName(QStringLiteral("shareCount"));
    m_addButton = new QPushButton(kAddShare, m_bar);
    m_addButton->setObjectName(QStringLiteral("addShareButton"));
    m_addButton->setIcon(kervoIcon(KervoIcon::Add, color(KervoColors::surface), 18, true));
    // Keeps Enter from pressing the button just because it is in a dialog.
    m_addButton->setAutoDefault(false);
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_bar->installEventFilter(this);
    // Gives the bar a first arrangement before it has been laid out; the event filter installed
    // above corrects it once the real width is known.
    placeBar(520);
    body()->addWidget(m_bar);
    body()->addWidget(DialogParts::divider(page));

    m_stack = new StatePages(page);
    m_stack->setObjectName(QStringLiteral("shareBody"));
    auto* emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("shareEmptyState"));
    auto* el = new QVBoxLayout(emptyPage);
    el->setContentsMargins(0, 18, 0, 18);
    el->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(kervoIconPixmap(KervoIcon::PieChart, color(KervoColors::hintText), 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = DialogParts::label(kEmptyTitle, QString(), emptyPage);
    emptyTitle->setObjectName(QStringLiteral("shareEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setWordWrap(true);
    KervoTheme::setRole(emptyTitle, QStringLiteral("semibold"));
    auto* emptyText = DialogParts::label(kEmptyText, QStringLiteral("caption"), emptyPage);
    emptyText->setObjectName(QStringLiteral("shareEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    el->addWidget(icon);
    el->addWidget(emptyTitle);
    el->addWidget(emptyText);
    m_listPage = new QWidget;
    m_listPage->setObjectName(QStringLiteral("shareList"));
    // Only the layout is made here. showRules fills it and empties it again on each load.
    m_list = new QVBoxLayout(m_listPage);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    m_stack->setEmptyPage(emptyPage);
    m_stack->setContentPage(m_listPage);
    body()->addWidget(m_stack);
    body()->addStretch(1);
    // The actions row stays empty: the close button in the title closes this dialog.

    connect(m_addButton, &QPushButton::clicked, this, &ProductProfitSharingDialog::openAddShare);
    // Called at the end because it switches the stack at once, and its result handler needs the
    // counter and the list layout.
    load();
}


// Only watches: the event always goes on to the base class, so the bar still handles its own
// resize.
bool ProductProfitSharingDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A resize event arrives after the new geometry is in place, so width() already gives the new
    // value.
    if (watched == m_bar && event->type() == QEvent::Resize)
        placeBar(m_bar->width());
    return KervoDialog::eventFilter(watched, event);
}

// Puts count and button side by side in a wide bar and one above the other in a narrow one. A
// width of exactly kBarWrapBelow still counts as wide.
void ProductProfitSharingDialog::placeBar(int width)
{
    const bool stacked = width < kBarWrapBelow;
    // The arrangement in use is remembered in a dynamic property. It is invalid before the first
    // call, so that call always arranges the bar; later resizes that stay on the same side of the
    // limit stop here and cause no new layout work.
    if (m_bar->property("stacked").isValid() && m_bar->property("stacked").toBool() == stacked)
        return;
    m_bar->setProperty("stacked", stacked);
    // Both widgets leave the grid first, as each may get a different cell or span below.
    m_barLayout->removeWidget(m_count);
    m_barLayout->removeWidget(m_addButton);
    m_barLayout->setColumnStretch(0, 0);
    if (stacked) {
        // Below the text, full width.
        m_barLayout->addWidget(m_count, 0, 0);
        // Row 1, starting at column 0 and spanning both columns.
        m_barLayout->addWidget(m_addButton, 1, 0, 1, 2);
        m_barLayout->setColumnStretch(0, 1);
    } else {
        m_barLayout->addWidget(m_count, 0, 0);
        m_barLayout->addWidget(m_addButton, 0, 1);
        m_barLayout->setColumnStretch(0, 1);
    }
}

// Reads the rules anew and replaces the shown rows. Used for the first display and after each
// change, so the list reflects what is stored and not a local guess.
void ProductProfitSharingDialog::load()
{
    m_loading = true;
    m_stack->showLoading();
    const qint64 productId = m_product.id.value_or(-1);
    // Both inputs are copied into locals so that the database function captures no pointer to the
    // dialog and reads none of its members.
    const bool readPartners = m_readPartners;
    struct Loaded {
        QList<ProfitSharingRule> rules;
        // Stays unset when partners were not requested, which tells the result handler to keep the
        // list it has.
        std::optional<QList<Partner>> partners;
    };
    async::run(Lane::Database, this,
        [productId, readPartners] {
            Loaded loaded;
            ProfitSharingRepository repository;
            // Takes the whole rule list and keeps only product rules aimed at this product.
            // Category, global and linked-product rules are left out, even though they may also
            // pay a partner for it.
            for (const ProfitSharingRule& rule : repository.getRules())
                if (rule.ruleScope == RuleScope::kProduct && rule.targetId == productId)
                    loaded.rules << rule;
            // The flag is not cleared after the first load, so each reload also renews the
            // partners offered for a new share.
            if (readPartners)
                loaded.partners = repository.getPartners();
            return loaded;
        },
        [this](Loaded loaded) {
            // Runs with the finished result; the members are replaced before showRules reads them.
            m_rules = std::move(loaded.rules);
            if (loaded.partners)
                m_partners = std::move(*loaded.partners);
            m_loading = false;
            showRules();
        },
        // The spinner stays: nothing sensible can be listed.
        [](const QString&) {});
}

// Discards the old rows and builds one per rule from m_rules. The counter is set first, so it is
// also right when the list turns out empty.
void ProductProfitSharingDialog::showRules()
{
    m_count->setText(QString::number(m_rules.size()) + kCountSuffix);
    // takeAt returns null once the layout is empty. The loop also takes out the stretch added at
    // the end of the previous run, which would otherwise pile up.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // The stretch has no widget, hence the check. Deleting a layout item does not delete its
        // widget, so both are released, the widget once control is back in the event loop.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_rules.isEmpty()) {
        m_stack->showEmpty();
        return;
    }
    for (const ProfitSharingRule& rule : std::as_const(m_rules)) {
        auto* row = DialogParts::box(m_listPage);
        row->setObjectName(QStringLiteral("shareRow"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(14, 10, 8, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = DialogParts::label(partnerNameOf(rule), QString(), row);
        name->setObjectName(QStringLiteral("sharePartner"));
        // QLabel guesses the format by default; plain text makes a name with angle brackets appear
        // as it was typed.
        name->setTextFormat(Qt::PlainText);
        KervoTheme::setRole(name, QStringLiteral("bold"));
        auto* description = DialogParts::label(describe(rule, m_product), QStringLiteral("caption"), row);
        description->setObjectName(QStringLiteral("shareDescription"));
        texts->addWidget(name);
        texts->addWidget(description);
        rl->addLayout(texts, 1);
        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("deleteShareButton"));
        KervoTheme::setRole(remove, QStringLiteral("dialogIconButton"));
        remove->setIcon(backOfficeIcon(BackOfficeIcon::Delete, color(KervoColors::danger), 20));
        remove->setIconSize(QSize(20, 20));
        remove->setFixedSize(34, 34);
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAutoDefault(false);
        // The id is captured by value because m_rules is replaced by each load, which would leave
        // a reference or an index pointing at the wrong rule.
        const qint64 id = rule.id.value_or(-1);
        connect(remove, &QPushButton::clicked, this, [this, id] { deleteRule(id); });
        rl->addWidget(remove, 0, Qt::AlignVCenter);
        m_list->addWidget(row);
    }
    // The stack is as tall as its tallest page (the empty state): rows keep their height.
    m_list->addStretch(1);
    m_stack->showContent();
    // Called once the rows are in place, since their number affects the height needed.
    refit();
}

// Deletes on the database lane. On success the list is read again whatever number comes back; on
// failure the rows stay as they are and the message goes to the error box.
void ProductProfitSharingDialog::deleteRule(qint64 ruleId)
{
    async::run(Lane::Database, this, [ruleId] { return ProfitSharingRepository().deleteRule(ruleId); },
        [this](int) {
            load();
            // The callback is optional, and calling an empty std::function throws.
            if (m_onChanged)
                m_onChanged();
        },
        [this](const QString& message) { errorBox()->setMessage(message); });
}

void ProductProfitSharingDialog::openAddShare()
{
    // Without partners the form would have nothing to choose and its save would refuse to run, so
    // a notice is shown instead.
    if (m_partners.isEmpty()) {
        SnackBar::show(this, kNoPartners, SnackBar::kDefaultDurationMs);
        return;
    }
    // A QPointer turns null when its object is destroyed, so a callback arriving later returns
    // without using this dialog.
    QPointer<ProductProfitSharingDialog> self(this);
    auto* dialog = new AddPartnerShareDialog(m_product, m_partners, [self] {
        if (!self)
            return;
        self->load();
        if (self->m_onChanged)
            self->m_onChanged();
    }, this);
    // open() returns at once, so no code here could delete the form afterwards. Without this
    // attribute each closed form would stay in memory until its parent is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// --- Add partner share ------------------------------------------------------------------------

QList<std::pair<QString, QString>> AddPartnerShareDialog::calculationEntries()
{
    // The fixed amount comes first and is thus the initial choice. The lump sum of the general
    // rule form is not offered here.
    return {{QStringLiteral("Fixed Amount per Unit Sold (PHP)"), CalculationType::kFixed},
            {QStringLiteral("Percentage of Item Revenue (%)"), CalculationType::kPercentageRevenue},
            {QStringLiteral("Percentage of Item Net Profit (%)"), CalculationType::kPercentage}};
}

AddPartnerShareDialog::AddPartnerShareDialog(const Product& product, const QList<Partner>& partners,
                                             std::function<void()> onSaved, QWidget* parent)
    : KervoDialog({.title = kTitlePrefix + product.name}, parent), m_product(product), m_partners(partners),
      m_onSaved(std::move(onSaved))
{
    setWidthLimit(460);
    setObjectName(QStringLiteral("addPartnerShareDialog"));
    QWidget* page = body()->parentWidget();

    auto* figures = DialogParts::box(page);
    figures->setObjectName(QStringLiteral("shareFigures"));
    // Two lines, so seven-digit amounts still fit the narrow dialog.
    auto* fl = new QGridLayout(figures);
    fl->setContentsMargins(14, 10, 14, 10);
    fl->setHorizontalSpacing(16);
    fl->setVerticalSpacing(4);
    auto* selling = DialogParts::label(QStringLiteral("Selling: ") + formatMoney(product.sellingPrice),
                                       QStringLiteral("caption"), figures);
    selling->setObjectName(QStringLiteral("figureSelling"));
    auto* cost = DialogParts::label(QStringLiteral("Cost: ") + formatMoney(product.capitalPrice),
                                    QStringLiteral("caption"), figures);
    cost->setObjectName(QStringLiteral("figureCost"));
    auto* profit = DialogParts::label(
        QStringLiteral("Profit: ") + formatMoney(product.sellingPrice - product.capitalPrice), QString(), figures);
    profit->setObjectName(QStringLiteral("figureProfit"));
    KervoTheme::setRole(profit, QStringLiteral("profitValue"));
    fl->addWidget(selling, 0, 0);
    fl->addWidget(cost, 0, 1);
    // Spans both columns, under the two figures it is worked out from.
    fl->addWidget(profit, 1, 0, 1, 2);
    fl->setColumnStretch(1, 1);
    body()->addWidget(figures);

    body()->addWidget(DialogParts::label(kPartnerLabel, QStringLiteral("section"), page));
    m_partnerBox = new QComboBox(page);
    m_partnerBox->setObjectName(QStringLiteral("partnerBox"));
    // Rows follow the order of m_partners, which save indexes with the current row.
    for (const Partner& p : partners)
        m_partnerBox->addItem(p.name);
    body()->addWidget(m_partnerBox);

    body()->addWidget(DialogParts::label(kTypeLabel, QStringLiteral("section"), page));
    m_typeBox = new QComboBox(page);
    m_typeBox->setObjectName(QStringLiteral("calculationBox"));
    for (const auto& [label, value] : calculationEntries())
        m_typeBox->addItem(label, value);
    body()->addWidget(m_typeBox);

    m_valueLabel = DialogParts::label(QString(), QStringLiteral("section"), page);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_value = new QLineEdit(QStringLiteral("10.00"), page);
    m_value->setObjectName(QStringLiteral("valueField"));
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Adds an action with an empty icon once and gives it a name, so refreshValueField can swap
    // the icon instead of adding another action at each change.
    m_value->addAction(QIcon(), QLineEdit::LeadingPosition)->setObjectName(QStringLiteral("valueIcon"));
    body()->addWidget(m_valueLabel);
    body()->addWidget(m_value);

    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    m_saveButton = addAction(kSave, QStringLiteral("saveButton"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &AddPartnerShareDialog::save);
    // Connected after the box is filled, so adding the entries does not call the slot; the direct
    // call below sets the first state.
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, &AddPartnerShareDialog::refreshValueField);
    refreshValueField();
}

// Only the fixed type gets the amount wording; the remaining choices are percentages. The number
// typed is kept, so "10.00" changes from an amount of 10 to 10 percent when the type is switched.
void AddPartnerShareDialog::refreshValueField()
{
    const bool fixed = m_typeBox->currentData().toString() == CalculationType::kFixed;
    m_valueLabel->setText(fixed ? kFixedLabel : kPercentLabel);
    m_value->setPlaceholderText(fixed ? kFixedHint : kPercentHint);
    // addAction made the action a child of the line edit, which is why findChild can reach it from
    // there.
    if (auto* icon = m_value->findChild<QAction*>(QStringLiteral("valueIcon")))
        icon->setIcon(fixed ? kervoIcon(KervoIcon::Cash, color(KervoColors::secondaryText), 18)
                             : backOfficeIcon(BackOfficeIcon::Percent, color(KervoColors::secondaryText), 18));
}

void AddPartnerShareDialog::save()
{
    if (isBusy())
        return;
    // Text that cannot be read becomes 0 and is then refused below together with real zeros and
    // negative values.
    const double value = parseDecimal(m_value->text().trimmed()).value_or(0.0);
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused too. The product needs an id because the rule points to it by that id.
    if (!(value > 0) || m_partnerBox->currentIndex() < 0 || !m_product.id)
        return;
    ProfitSharingRule rule;
    rule.partnerId = m_partners.at(m_partnerBox->currentIndex()).id.value_or(0);
    // The scope is fixed and the target is the product the dialog was opened for, so the new rule
    // passes the filter in load and shows up after the reload.
    rule.ruleScope = RuleScope::kProduct;
    rule.targetId = m_product.id;
    rule.calculationType = m_typeBox->currentData().toString();
    rule.shareValue = value;
    rule.isActive = true;
    // The lambda holds its own copy of the rule, and m_onSaved is what makes the list dialog load
    // again.
    submit(m_saveButton, [rule] { return ProfitSharingRepository().insertRule(rule); }, m_onSaved);
}

} // namespace tavrin
