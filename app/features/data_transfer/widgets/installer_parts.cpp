/*
 * Supplies the label and chip used around installers and the dialog that asks before one is run.
 * The chip measures its full text in bold and shortens only what it shows, so it can grow back
 * when there is room. The dialog answers through a callback instead of a return value.
 */
#include "installer_parts.h"

#include "core/texts.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/kervo_dialog.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

namespace installer_parts {

QLabel* textLabel(const QString& text, const QString& role, const QString& name, QWidget* parent)
{
    auto* label = DialogParts::label(text, role, parent);
    label->setObjectName(name);
    // Values such as file and device names are shown literally; with automatic detection, markup
    // inside them would be rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Outside a dialog the dialog sheet does not reach the label: a title is set in its own font.
    if (role == QStringLiteral("title"))
        label->setFont(KervoTheme::font(17, QFont::Bold));
    return label;
}

ElidingChip::ElidingChip(const QString& full, QWidget* parent) : QPushButton(full, parent), m_full(full)
{
    // Maximum makes the size hint the upper limit, while the chip may still shrink to its minimum
    // size hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize ElidingChip::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    // Based on m_full, not on the shown text; otherwise a shortened chip would ask for less room
    // and never widen again. With a base width of 100, shown text of 60 and full text of 90, it
    // asks for 40 + 90 + 2 = 132.
    return {chrome(base.width()) + bold().horizontalAdvance(m_full) + 2, base.height()};
}

// A long text may shrink to 120, but a chip that needs less than that is never shortened.
QSize ElidingChip::minimumSizeHint() const { return {qMin(sizeHint().width(), 120), sizeHint().height()}; }

void ElidingChip::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // At width 120 with 40 of chrome, 78 remain for the text, so one 90 wide is elided.
    const int room = width() - chrome(QPushButton::sizeHint().width()) - 2;
    const QString shown =
        bold().horizontalAdvance(m_full) <= room ? m_full : bold().elidedText(m_full, Qt::ElideRight, qMax(0, room));
    // setText() asks for a new layout, which can resize the chip again, so unchanged text is left
    // alone.
    if (shown != text())
        setText(shown);
}

// What remains of the hint without its text is padding and border. The hint must belong to the
// text currently shown, or the difference is wrong.
int ElidingChip::chrome(int hintWidth) const { return hintWidth - fontMetrics().horizontalAdvance(text()); }

QFontMetrics ElidingChip::bold() const
{
    QFont font = this->font();
    font.setBold(true);
    return QFontMetrics(font);
}

} // namespace installer_parts

// Returns while the dialog is still open. The callback runs later and only on acceptance, so it
// must not capture the caller's locals by reference, and it must not be empty.
void InstallConfirmDialog::ask(QWidget* parent, const AppVersion& current, const InstallerManifest& m,
                               std::function<void()> confirmed)
{
    using installer_parts::textLabel;
    auto* owned = new KervoDialog({.title = kTitle, .closable = false},
                                  {.header = {24, 20, 24, 0}, .body = {24, 12, 24, 0}, .footer = {24, 12, 24, 20},
                                   .footerSpacing = 12},
                                  parent);
    // Frees the dialog once it closes, whichever button was pressed.
    owned->setAttribute(Qt::WA_DeleteOnClose);
    KervoDialog& dialog = *owned;
    dialog.setObjectName(QStringLiteral("installOfflineUpdateDialog"));
    dialog.setMinimumWidth(380);
    dialog.titleLabel()->setObjectName(QStringLiteral("installTitle"));
    QVBoxLayout* root = dialog.body();
    auto* box = DialogParts::box(&dialog);
    auto* rows = new QFormLayout(box);
    const std::pair<QString, QString> values[] = {
        {kCurrentVersion, QStringLiteral("v") + current.version + QLatin1Char('+') + current.buildNumber},
        {kIncomingVersion, QStringLiteral("v") + m.fullVersion()},
        {kInstallerFile, m.filename},
        {kSize, m.fileSizeLabel()},
        {kFrom, m.sourceDevice},
    };
    // Numbers the value labels from installRow0 to installRow4 in the order of the table above.
    int i = 0;
    for (const auto& [name, value] : values) {
        auto* v = textLabel(value, QString(), QStringLiteral("installRow%1").arg(i++), box);
        rows->addRow(textLabel(name, QStringLiteral("caption"), QString(), box), v);
    }
    root->addWidget(box);
    root->addWidget(textLabel(kNote, QStringLiteral("caption"), QStringLiteral("installNote"), &dialog));
    auto* cancel =
        dialog.addAction(CommonTexts::kCancel, QStringLiteral("installCancelButton"), KervoDialog::ActionRole::Outlined);
    auto* go = dialog.addAction(kInstall, QStringLiteral("installConfirmButton"), KervoDialog::ActionRole::Primary);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(go, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(owned, &QDialog::accepted, owned, [confirmed = std::move(confirmed)] { confirmed(); });
    // open() is modal to the parent window but does not block, unlike exec(), so no nested event
    // loop runs here.
    owned->open();
}

} // namespace tavrin
