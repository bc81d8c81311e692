/*
 * Declares a QWidget that keeps its own copy of partners, rules, products, categories and
 * partner-product links, next to pointers to the widgets that present them. One load travels as a
 * single Loaded value into apply(), and its five fields match the five data members. The
 * arrangement is one of three Layout values, worked out from a size.
 */
#pragma once

#include "features/products/models/product.h"
#include "features/profit_sharing/models/partner.h"
#include "features/profit_sharing/models/profit_sharing_rule.h"
#include "features/profit_sharing/services/partner_share_calculator.h"

#include <QList>
#include <QStringList>
#include <QWidget>

// Forward declarations are enough because the header only holds pointers to these types; code that
// uses their members must include the full Qt headers.
class QBoxLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {

class StatePages;

// The profit-sharing section: partners and the active sharing rules side by side, with adding
// a partner, assigning products to one, adding a rule, and retiring partners and rules.
class ProfitSharingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 800;
    static constexpr int kTallFrom = 520;
    static constexpr int kScrollPartnersHeight = 240;
    static constexpr int kScrollRulesHeight = 260;

    enum class Layout { Wide, NarrowTall, NarrowScrolling };

    // As inline statics these texts have one definition across all sources that include the
    // header, and they can be read without creating a screen.
    static inline const QString kTitle = QStringLiteral("Profit Sharing Configuration");
    static inline const QString kSubtitle =
        QStringLiteral("Configure partners, fixed commissions, and percentage profit sharing splits");
    static inline const QString kAddPartner = QStringLiteral("Add Partner");
    static inline const QString kAddRule = QStringLiteral("Add Sharing Rule");
    static inline const QString kPartnersHeading = QStringLiteral("Partners & Investors");
    static inline const QString kNoPartners = QStringLiteral("No partners registered.");
    static inline const QString kRulesHeading = QStringLiteral("Active Allocation Rules");
    static inline const QString kNoRules = QStringLiteral("No active sharing rules configured.");
    static inline const QString kAssignTip = QStringLiteral("Assign Products");
    static inline const QString kDeletePartnerTip = QStringLiteral("Delete Partner");
    static inline const QString kDeleteRuleTip = QStringLiteral("Delete Rule");
    // Ends in a colon and a space so that the error detail can be appended directly.
    static inline const QString kLoadFailed = QStringLiteral("Could not load the partners and rules: ");
    static inline const QString kNeedPartner =
        QStringLiteral("Please add at least one partner before creating profit sharing rules.");

    // "<contact>  •  <n> product(s) assigned", the contact only when not blank.
    static QString partnerSubtitle(const Partner& partner, int linkedCount);
    // Depends on nothing but the size passed in, so a layout choice can be checked without a
    // widget.
    static Layout layoutFor(const QSize& size);

    explicit ProfitSharingScreen(QWidget* parent = nullptr);

    void reload();
    // The flag starts as true, so empty lists at that stage mean "not loaded yet" rather than
    // "nothing registered".
    bool isLoading() const { return m_loading; }
    Layout currentLayout() const { return m_layout; }
    // The reference points into the screen; take a copy of the list if it has to outlive the
    // widget.
    const QList<Partner>& partners() const { return m_partners; }
    const QList<ProfitSharingRule>& rules() const { return m_rules; }

    void openAddPartner();
    void openAssign(const Partner& partner);
    void openAddRule();
    void retirePartner(qint64 id);
    void retireRule(qint64 id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Loaded {
        QList<Partner> partners;
        QList<ProfitSharingRule> rules;
        QList<Product> products;
        QStringList categories;
        PartnerProductMap links;
    };
    // Takes the bundle by value, so a caller can move a finished load in.
    void apply(Loaded loaded);
    void applySize(const QSize& size);
    void fillPartners();
    void fillRules();
    int linkedCount(qint64 partnerId) const;
    // Returns the frame; badge and list are output pointers for the parts inside it that get
    // refilled later.
    QFrame* makeCard(const QString& objectName, const QString& heading, QLabel** badge, QVBoxLayout** list);

    QList<Partner> m_partners;
    QList<ProfitSharingRule> m_rules;
    QList<Product> m_products;
    QStringList m_categories;
    // Partner id to the set of linked product ids, the same form the share calculator takes.
    PartnerProductMap m_links;
    bool m_loading = true;
    Layout m_layout = Layout::Wide;
    // Tells the initial Wide in m_layout apart from a layout really chosen for a size.
    bool m_layoutKnown = false;

    // Plain pointers without a destructor here: Qt deletes child widgets together with their
    // parent.
    QGridLayout* m_header = nullptr;
    QWidget* m_titles = nullptr;
    QPushButton* m_addPartnerButton = nullptr;
    QPushButton* m_addRuleButton = nullptr;
    StatePages* m_body = nullptr;
    QStackedWidget* m_layouts = nullptr;
    QWidget* m_cardsPage = nullptr;
    QBoxLayout* m_cardsLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_scrollContent = nullptr;
    QFrame* m_partnersCard = nullptr;
    QFrame* m_rulesCard = nullptr;
    QLabel* m_partnersBadge = nullptr;
    QLabel* m_rulesBadge = nullptr;
    QVBoxLayout* m_partnerList = nullptr;
    QVBoxLayout* m_ruleList = nullptr;
};

} // namespace tavrin
