/*
 * Builds two entry forms, one that creates a partner and one that creates a profit sharing rule.
 * Each fills its controls in the constructor, checks the input when its button is pressed, copies
 * it into a model object and hands the repository call to submit together with the caller's
 * onSaved. The rule form also has a refresh step that shows the controls belonging to the chosen
 * scope and names the value field after the chosen calculation. Its combo box rows serve as
 * indexes into lists kept by the dialog, so both must stay in the same order.
 */
#include "partner_dialogs.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "features/products/models/product.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// A caption over its control, as one block that can be shown or hidden together.
QWidget* group(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(DialogParts::label(caption, QStringLiteral("section"), box));
    // The layout reparents the control to box, so a control created under the page is from here on
    // hidden, shown and destroyed with its block.
    layout->addWidget(control);
    return box;
}

QLineEdit* field(const QString& objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // The object name lets the edit be found with findChild or addressed from a style sheet.
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

// --- Add partner ------------------------------------------------------------------------------

AddPartnerDialog::AddPartnerDialog(std::function<void()> onSaved, QWidget* parent)
    : KervoDialog({.title = kTitle}, parent), m_onSaved(std::move(onSaved))
{
    setWidthLimit(420);
    setObjectName(QStringLiteral("addPartnerDialog"));
    QWidget* page = body()->parentWidget();
    m_name = field(QStringLiteral("partnerNameField"), page);
    m_contact = field(QStringLiteral("partnerContactField"), page);
    m_notes = field(QStringLiteral("partnerNotesField"), page);
    body()->addWidget(group(kNameLabel, m_name, page));
    body()->addWidget(group(kContactLabel, m_contact, page));
    body()->addWidget(group(kNotesLabel, m_notes, page));
    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    m_saveButton = addAction(kSave, QStringLiteral("saveButton"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &AddPartnerDialog::save);
    // Enter in the name field saves as well; the other two fields are not connected to save.
    connect(m_name, &QLineEdit::returnPressed, this, &AddPartnerDialog::save);
    m_name->setFocus();
}

// Reached by the button and by Enter, so a running submission is checked for first. A name of
// nothing but spaces counts as missing, and the call then ends without a message.
void AddPartnerDialog::save()
{
    if (isBusy() || m_name->text().trimmed().isEmpty())
        return;
    Partner partner;
    partner.name = m_name->text().trimmed();
    partner.contact = m_contact->text().trimmed();
    partner.notes = m_notes->text().trimmed();
    partner.isActive = true;
    // The partner is captured by value, so the insertion does not depend on the text fields or on
    // this local object.
    submit(m_saveButton, [partner] { return ProfitSharingRepository().insertPartner(partner); }, m_onSaved);
}

// --- Add rule ---------------------------------------------------------------------------------

QList<std::pair<QString, QString>> AddRuleDialog::scopeEntries()
{
    return {{QStringLiteral("Partner's Assigned Products (Overall)"), RuleScope::kPartnerProducts},
            {QStringLiteral("All Products (Global)"), RuleScope::kGlobal},
            {QStringLiteral("Category Specific"), RuleScope::kCategory},
            {QStringLiteral("Product Specific"), RuleScope::kProduct}};
}

// Row order matters: refresh uses the combo box index to pick the label and hint from this same
// list, while create stores the value string attached to the row.
QList<AddRuleDialog::Calculation> AddRuleDialog::calculationEntries()
{
    return {{QStringLiteral("Percentage of Revenue (%)"), CalculationType::kPercentageRevenue,
             QStringLiteral("Share Percentage of Revenue (%)"), QStringLiteral("e.g. 80 (for 80% of total sales)")},
            {QStringLiteral("Percentage of Profit (%)"), CalculationType::kPercentage,
             QStringLiteral("Share Percentage of Profit (%)"), QStringLiteral("e.g. 20 (for 20% of net profit)")},
            {QStringLiteral("Fixed Amount per Unit Sold (PHP)"), CalculationType::kFixed,
             QStringLiteral("Fixed Amount per Unit (PHP)"), QStringLiteral("e.g. 5.00")},
            {QStringLiteral("Fixed Overall Amount / Lump Sum (PHP)"), CalculationType::kFixedOverall,
             QStringLiteral("Fixed Overall Share Amount (PHP)"), QStringLiteral("e.g. 1000.00 (total lump sum)")}};
}

// Each arg call replaces the lowest numbered marker left, so the count goes in first and the noun
// second: 1 gives "1 assigned product", 3 gives "3 assigned products". A count of 0 does not come
// here from refresh, which shows kNoLinks instead.
QString AddRuleDialog::linkedNote(int count)
{
    return QStringLiteral("Applies to %1 assigned %2 for this partner.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("product") : QStringLiteral("products"));
}

AddRuleDialog::AddRuleDialog(const QList<Partner>& partners, const QList<Product>& products,
                             const QStringList& categories, const PartnerProductMap& links,
                             std::function<void()> onSaved, QWidget* parent)
    : KervoDialog({.title = kTitle}, parent), m_partners(partners), m_links(links), m_onSaved(std::move(onSaved))
{
    setWidthLimit(460);
    setObjectName(QStringLiteral("addRuleDialog"));
    QWidget* page = body()->parentWidget();

    m_partnerBox = new QComboBox(page);
    m_partnerBox->setObjectName(QStringLiteral("partnerBox"));
    // One row per partner in list order, so the current row is also the index into m_partners.
    // Partners with equal names stay distinct.
    for (const Partner& p : partners)
        m_partnerBox->addItem(p.name);
    body()->addWidget(group(kPartnerLabel, m_partnerBox, page));

    m_scopeBox = new QComboBox(page);
    m_scopeBox->setObjectName(QStringLiteral("scopeBox"));
    for (const auto& [entry, value] : scopeEntries())
        m_scopeBox->addItem(entry, value);
    body()->addWidget(group(kScopeLabel, m_scopeBox, page));

    m_note = new QLabel(page);
    m_note->setObjectName(QStringLiteral("linkedNote"));
    m_note->setWordWrap(true);
    body()->addWidget(m_note);

    m_categoryBox = new QComboBox(page);
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    // With no categories to choose from, "General" is offered so that a category rule still gets a
    // name.
    m_categoryBox->addItems(categories.isEmpty() ? QStringList{QStringLiteral("General")} : categories);
    m_categoryGroup = group(kCategoryLabel, m_categoryBox, page);
    body()->addWidget(m_categoryGroup);

    // The catalogue may be large: the drop-down lists names through its model, without a
    // widget per entry, and is searchable by typing the first letters.
    m_productBox = new QComboBox(page);
    m_productBox->setObjectName(QStringLiteral("productBox"));
    QStringList names;
    names.reserve(products.size());
    m_productIds.reserve(products.size());
    // Names and ids grow together, one entry per product. A product without an id still takes a
    // place, as -1, because skipping it would shift the ids after it to the wrong rows.
    for (const Product& p : products) {
        names << p.name;
        m_productIds << p.id.value_or(-1);
    }
    // The string model is parented to the combo box and is destroyed with it.
    m_productBox->setModel(new QStringListModel(names, m_productBox));
    // A combo box's default popup view is a QListView, which makes the cast valid. Uniform sizes
    // spare the view from measuring each name in a large catalogue.
    static_cast<QListView*>(m_productBox->view())->setUniformItemSizes(true);
    m_productGroup = group(kProductLabel, m_productBox, page);
    body()->addWidget(m_productGroup);

    m_typeBox = new QComboBox(page);
    m_typeBox->setObjectName(QStringLiteral("calculationBox"));
    for (const Calculation& c : calculationEntries())
        m_typeBox->addItem(c.entry, c.value);
    body()->addWidget(group(kTypeLabel, m_typeBox, page));

    m_valueLabel = DialogParts::label(QString(), QStringLiteral("section"), page);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_value = new QLineEdit(kDefaultValue, page);
    m_value->setObjectName(QStringLiteral("valueField"));
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    body()->addWidget(m_valueLabel);
    body()->addWidget(m_value);

    auto* cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    m_createButton = addAction(kCreate, QStringLiteral("createButton"), ActionRole::Primary);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_createButton, &QPushButton::clicked, this, &AddRuleDialog::create);
    // Connected only after the boxes are filled: adding the first item changes the current index
    // from -1 to 0, and refresh would then run before the later widgets exist.
    for (QComboBox* box : {m_partnerBox, m_scopeBox, m_typeBox})
        connect(box, &QComboBox::currentIndexChanged, this, &AddRuleDialog::refresh);
    // Brings visibility, label and hint in line with the initial choices, for which no change
    // signal arrived.
    refresh();
}

AddRuleDialog::~AddRuleDialog() = default;

// Recomputes the state of the form from the three combo boxes, so it can run after any change and
// in any order of choices.
void AddRuleDialog::refresh()
{
    const QString scope = m_scopeBox->currentData().toString();
    const int partner = m_partnerBox->currentIndex();
    // With no partner chosen, or one without an id, the lookup key is -1. QMap::value returns an
    // empty set for a missing key, so the count becomes 0 and the note says that nothing is
    // assigned.
    const qint64 partnerId = partner >= 0 ? m_partners.at(partner).id.value_or(-1) : -1;
    const int linked = int(m_links.value(partnerId).size());
    m_note->setVisible(scope == RuleScope::kPartnerProducts);
    m_note->setText(linked < 1 ? kNoLinks : linkedNote(linked));
    // The role follows the count as the text does, so that the hint about missing links can be
    // styled differently from the normal note.
    KervoTheme::setRole(m_note, linked < 1 ? QStringLiteral("linkedNoteEmpty") : QStringLiteral("linkedNote"));
    m_categoryGroup->setVisible(scope == RuleScope::kCategory);
    // With an empty catalogue there is nothing to pick, so the product block stays hidden even in
    // product scope.
    m_productGroup->setVisible(scope == RuleScope::kProduct && !m_productIds.isEmpty());
    const auto calculations = calculationEntries();
    // A combo box without a current row reports -1; raising that to 0 keeps the two at() calls
    // below within range.
    const int type = qMax(0, m_typeBox->currentIndex());
    m_valueLabel->setText(calculations.at(type).fieldLabel);
    m_value->setPlaceholderText(calculations.at(type).fieldHint);
    // Comes last, since blocks have just been shown or hidden and the texts may have changed
    // length.
    refit();
}

// Turns the form into a rule and submits it. A click during a running submission, or without a
// partner, has no effect.
void AddRuleDialog::create()
{
    if (isBusy() || m_partnerBox->currentIndex() < 0)
        return;
    const std::optional<double> value = parseDecimal(m_value->text().trimmed());
    // Unreadable or negative text stops the call without a message, while zero is accepted: "0"
    // creates a rule and "-5" does not.
    if (!value || *value < 0)
        return;
    const QString scope = m_scopeBox->currentData().toString();
    ProfitSharingRule rule;
    rule.partnerId = m_partners.at(m_partnerBox->currentIndex()).id.value_or(0);
    rule.ruleScope = scope;
    // The target depends on the scope: a product rule gets the id at the chosen row, a category
    // rule gets the name below, and the other two scopes leave both fields at their defaults.
    if (scope == RuleScope::kProduct && m_productBox->currentIndex() >= 0)
        rule.targetId = m_productIds.at(m_productBox->currentIndex());
    if (scope == RuleScope::kCategory)
        rule.categoryName = m_categoryBox->currentText();
    // Takes the data attached to the row, not the visible text, so the wording of an entry can
    // change without altering what is stored.
    rule.calculationType = m_typeBox->currentData().toString();
    rule.shareValue = *value;
    rule.isActive = true;
    submit(m_createButton, [rule] { return ProfitSharingRepository().insertRule(rule); }, m_onSaved);
}

} // namespace tavrin
