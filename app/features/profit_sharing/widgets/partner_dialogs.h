/*
 * Declares two form dialogs, one for a new partner and one for a new profit sharing rule. Both
 * take a callback at construction and pass it on when their input is submitted. The rule dialog
 * keeps its own copies of the partners and product links, which it reads again whenever a choice
 * in the form changes.
 */
#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/services/partner_share_calculator.h"

#include <QList>
#include <QStringList>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

// A forward declaration is enough here, since Product appears only inside a reference parameter;
// code that builds the list needs the full type.
struct Product;

// "Add Business Partner / Stakeholder": name, contact and notes. Saving needs a name.
class AddPartnerDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Add Business Partner / Stakeholder");
    static inline const QString kNameLabel = QStringLiteral("Partner Name *");
    static inline const QString kContactLabel = QStringLiteral("Contact / Email");
    static inline const QString kNotesLabel = QStringLiteral("Notes (Optional)");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kSave = QStringLiteral("Save Partner");

    AddPartnerDialog(std::function<void()> onSaved, QWidget* parent);
    // Public, so it can be called without the button; the same input checks apply.
    void save();

private:
    std::function<void()> m_onSaved;
    // The widget pointers are not deleted by hand: Qt's parent and child tree owns the controls.
    QLineEdit* m_name;
    QLineEdit* m_contact;
    QLineEdit* m_notes;
    QPushButton* m_saveButton;
};

// "Configure Profit Sharing Rule": partner, scope (with its target) and calculation.
class AddRuleDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Configure Profit Sharing Rule");
    static inline const QString kPartnerLabel = QStringLiteral("Select Partner");
    static inline const QString kScopeLabel = QStringLiteral("Rule Scope");
    static inline const QString kCategoryLabel = QStringLiteral("Select Category");
    static inline const QString kProductLabel = QStringLiteral("Select Product");
    static inline const QString kTypeLabel = QStringLiteral("Calculation Type");
    static inline const QString kNoLinks = QStringLiteral(
        "No products assigned to this partner yet. Use the Products icon on the partner card to assign items.");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kCreate = QStringLiteral("Create Rule");
    // Goes into the field as text and is read back with parseDecimal, so it has to be a valid
    // number.
    static inline const QString kDefaultValue = QStringLiteral("20.0");

    // One calculation choice: the text in the drop-down, the string stored in the rule, and the
    // label and placeholder that the value field takes on while it is chosen.
    struct Calculation {
        QString entry;
        QString value;
        QString fieldLabel;
        QString fieldHint;
    };
    // Drop-down entries in order: (entry, value).
    static QList<std::pair<QString, QString>> scopeEntries();
    static QList<Calculation> calculationEntries();
    // "Applies to <n> assigned product(s) for this partner."
    static QString linkedNote(int count);

    AddRuleDialog(const QList<Partner>& partners, const QList<Product>& products, const QStringList& categories,
                  const PartnerProductMap& links, std::function<void()> onSaved, QWidget* parent);
    ~AddRuleDialog() override;

    void create();

private:
    void refresh();

    // Indexed by the row of m_partnerBox, so neither may be sorted or filtered alone.
    QList<Partner> m_partners;
    // One id per row of m_productBox, with -1 for a product that has none.
    QList<qint64> m_productIds;
    PartnerProductMap m_links;
    std::function<void()> m_onSaved;
    QComboBox* m_partnerBox;
    QComboBox* m_scopeBox;
    QLabel* m_note;
    // Holds the caption together with the box declared next, so that hiding it leaves no stray
    // caption behind.
    QWidget* m_categoryGroup;
    QComboBox* m_categoryBox;
    QWidget* m_productGroup;
    QComboBox* m_productBox;
    QComboBox* m_typeBox;
    QLabel* m_valueLabel;
    QLineEdit* m_value;
    QPushButton* m_createButton;
};

} // namespace tavrin
