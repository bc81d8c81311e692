#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/products/models/product.h"
#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"

#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class StatePages;

// The partner shares that apply to one product specifically (its PRODUCT rules): listed with
// what they come to per unit, added and retired here. `onChanged` runs after every change.
class ProductProfitSharingDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix = QStringLiteral("Profit Sharing: ");
    static inline const QString kCountSuffix = QStringLiteral(" Partner Share(s) Configured");
    static inline const QString kAddShare = QStringLiteral("Add Partner Share");
    static inline const QString kEmptyTitle = QStringLiteral("No specific partner shares assigned to this product.");
    static inline const QString kEmptyText = QStringLiteral("Global or Category rules apply unless specified here.");
    static inline const QString kNoPartners =
        QStringLiteral("Please add at least one partner first in Profit Sharing page.");
    static constexpr int kBarWrapBelow = 360;

    // "Code: <code>  •  Profit per unit: PHP <profit>".
    static QString subtitleText(const Product& product);
    // What a rule comes to per unit of this product.
    static QString describe(const ProfitSharingRule& rule, const Product& product);

    ProductProfitSharingDialog(const Product& product, QList<Partner> partners, std::function<void()> onChanged,
                               QWidget* parent);
    // Reads the partners itself, with the product's rules.
    ProductProfitSharingDialog(const Product& product, std::function<void()> onChanged, QWidget* parent);

    bool isLoading() const { return m_loading; }
    const QList<ProfitSharingRule>& rules() const { return m_rules; }

    void load();
    void openAddShare();
    void deleteRule(qint64 ruleId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // No partners given: read them with the rules.
    ProductProfitSharingDialog(const Product& product, std::optional<QList<Partner>> partners,
                               std::function<void()> onChanged, QWidget* parent);
    void showRules();
    void placeBar(int width);

    Product m_product;
    QList<Partner> m_partners;
    bool m_readPartners = false;
    std::function<void()> m_onChanged;
    QList<ProfitSharingRule> m_rules;
    bool m_loading = true;

    QWidget* m_bar = nullptr;
    QGridLayout* m_barLayout = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_addButton = nullptr;
    StatePages* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_list = nullptr;
};

// The small dialog that adds one PRODUCT rule for the product: partner, calculation (no lump
// sums here) and a value above 0. `onSaved` runs after the rule is stored and this closed.
class AddPartnerShareDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix = QStringLiteral("Add Partner Share for ");
    static inline const QString kPartnerLabel = QStringLiteral("Select Partner / Stakeholder");
    static inline const QString kTypeLabel = QStringLiteral("Calculation Type");
    static inline const QString kFixedLabel = QStringLiteral("Fixed Share Amount (PHP / unit)");
    static inline const QString kFixedHint = QStringLiteral("e.g. 15.00");
    static inline const QString kPercentLabel = QStringLiteral("Percentage of Unit Profit (%)");
    static inline const QString kPercentHint = QStringLiteral("e.g. 20.0");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kSave = QStringLiteral("Save Share Rule");
    // Entries of the calculation drop-down, in order, and their values.
    static QList<std::pair<QString, QString>> calculationEntries();

    AddPartnerShareDialog(const Product& product, const QList<Partner>& partners, std::function<void()> onSaved,
                          QWidget* parent);

    void save();

private:
    void refreshValueField();

    Product m_product;
    QList<Partner> m_partners;
    std::function<void()> m_onSaved;
    QComboBox* m_partnerBox = nullptr;
    QComboBox* m_typeBox = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_value = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace tavrin
