/*
 * Builds the dialog for one audit entry, all of it in the constructor. The entry's heading facts
 * go into the subtitle, and its details text is parsed as JSON and split into the values before,
 * the values after and the rest. Each part that has content gets a read-only text box.
 */
#include "activity_details_dialog.h"

#include "core/texts.h"
#include "core/widgets/dialog_parts.h"
#include "features/activity/widgets/activity_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Objects and arrays are indented as JSON; a plain value is shown as its bare text, so a string
// has no quotes and a JSON null gives an empty string.
QString pretty(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    return value.toVariant().toString();
}

} // namespace

ActivityDetailsDialog::ActivityDetailsDialog(const AuditEntry& e, QWidget* parent)
    : KervoDialog({.title = ActivityModel::actionLabel(e.action), .icon = KervoIcon::Clipboard}, parent)
{
    setObjectName(QStringLiteral("activityDetailsDialog"));
    QString who = e.person;
    if (!e.approvedBy.isEmpty())
        who += QStringLiteral(", ") + kApproved.arg(e.approvedBy);
    // Blank parts are filtered out before joining, so an entry without a target or device leaves
    // no stray separators.
    setSubtitle(QStringList{e.createdAt.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), who, e.target, e.device}
                    .filter(QRegularExpression(QStringLiteral("\\S")))
                    .join(QStringLiteral(" · ")));
    // Text that is not a JSON object parses to an empty one, and then no part is added below.
    const QJsonObject details = QJsonDocument::fromJson(e.details.toUtf8()).object();
    // What remains once both known keys are taken out, so a key this dialog does not know is still
    // shown.
    QJsonObject other = details;
    other.remove(QStringLiteral("before"));
    other.remove(QStringLiteral("after"));
    auto addPart = [&](const QString& title, const QJsonValue& value, const QString& name) {
        // A missing key reads as undefined, and both that and an empty object are skipped; an
        // empty array is still shown.
        if (value.isUndefined() || (value.isObject() && value.toObject().isEmpty()))
            return;
        body()->addWidget(DialogParts::label(title, QStringLiteral("section"), this));
        auto* text = new QPlainTextEdit(pretty(value), this);
        text->setObjectName(name);
        text->setReadOnly(true);
        text->setMinimumHeight(120);
        QFont mono = text->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        text->setFont(mono);
        body()->addWidget(text);
    };
    addPart(kBefore, details.value(QStringLiteral("before")), QStringLiteral("activityBefore"));
    addPart(kAfter, details.value(QStringLiteral("after")), QStringLiteral("activityAfter"));
    addPart(kOther, other, QStringLiteral("activityOther"));
    auto* close = addAction(CommonTexts::kClose, QStringLiteral("activityClose"), ActionRole::Primary);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setWidthLimit(640);
    setHeightLimit(0.85);
}

} // namespace tavrin
