#include "titled_dialog.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// A scroll area that asks for the whole of its content, so the dialog grows with it until the
// dialog's own limit makes it scroll.
class FitScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize content = widget()->sizeHint();
        int height = content.height();
        // Wrapped texts: their height at the dialog's width, not at their preferred width.
        if (widget()->hasHeightForWidth() && window()->width() > 0)
            height = widget()->heightForWidth(window()->width() - verticalScrollBar()->sizeHint().width());
        return {content.width() + verticalScrollBar()->sizeHint().width(), height + 2};
    }
    QSize minimumSizeHint() const override { return {0, 60}; }
};

} // namespace

int TitledDialog::insetFor(int windowWidth)
{
    return windowWidth < 600 ? 16 : 40;
}

TitledDialog::TitledDialog(const QString& title, int maxWidth, QWidget* parent)
    : QDialog(parent), m_maxWidth(maxWidth)
{
    setWindowTitle(title);
    setStyleSheet(DialogParts::styleSheet());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 14, 6);
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = DialogParts::label(title, QStringLiteral("title"), this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_subtitle = DialogParts::label(QString(), QStringLiteral("caption"), this);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto* close = DialogParts::closeButton(this);
    header->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    root->addLayout(header);

    m_scroll = new FitScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dialogBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("dialogBodyContent"));
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(22, 6, 22, 8);
    m_body->setSpacing(12);
    m_errorBox = new ErrorBox(body);
    m_body->addWidget(m_errorBox);
    m_scroll->setWidget(body);
    root->addWidget(m_scroll, 1);
    // An error box or a field shown later asks the body's layout again: fit to it then.
    body->installEventFilter(this);

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(22, 10, 22, 18);
    m_actions->setSpacing(10);
    m_actions->addStretch(1);
    root->addLayout(m_actions);
}

void TitledDialog::setSubtitle(const QString& text)
{
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

QPushButton* TitledDialog::addAction(const QString& text, const QString& objectName, ActionRole role)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    switch (role) {
    case ActionRole::Primary:
        break;
    case ActionRole::Outlined:
        button->setProperty("dialogRole", QStringLiteral("outlined"));
        break;
    case ActionRole::Text:
        button->setProperty("dialogRole", QStringLiteral("text"));
        break;
    case ActionRole::Danger:
        button->setProperty("dialogRole", QStringLiteral("danger"));
        break;
    }
    m_actions->addWidget(button);
    return button;
}

void TitledDialog::setBusy(QPushButton* button, bool busy)
{
    m_busy = busy;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->objectName() == QLatin1String("closeButton"))
            continue;
        if (m_actions->indexOf(b) >= 0)
            b->setEnabled(!busy);
    }
    if (!button)
        return;
    auto* spinner = button->findChild<BusySpinner*>(QStringLiteral("buttonSpinner"));
    if (busy) {
        button->setProperty("idleText", button->text());
        button->setMinimumWidth(button->width());
        button->setText(QString());
        if (!spinner) {
            spinner = new BusySpinner(18, kervoColor(KervoColors::surface), button);
            spinner->setObjectName(QStringLiteral("buttonSpinner"));
        }
        spinner->move((button->width() - 18) / 2, (button->height() - 18) / 2);
        spinner->show();
    } else {
        if (spinner)
            spinner->hide();
        const QVariant idle = button->property("idleText");
        if (idle.isValid())
            button->setText(idle.toString());
    }
}

void TitledDialog::setHeightLimit(qreal windowShare, int maxHeight)
{
    m_heightShare = windowShare;
    m_maxHeight = maxHeight;
}

void TitledDialog::setBodyScrolls(bool scrolls)
{
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(scrolls ? 0 : m_scroll->widget()->sizeHint().height());
}

void TitledDialog::showEvent(QShowEvent* event)
{
    // A drop-down sized to its longest entry (a 60-letter partner name) would push the body
    // wider than the dialog: entries are elided instead.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        // Its minimum size hint still measures the longest entry: a set minimum wins over it.
        box->setMinimumWidth(box->sizeHint().width());
    }
    fitToWindow();
    QDialog::showEvent(event);
}

bool TitledDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest && !m_refitQueued && isVisible()) {
        m_refitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refitQueued = false;
                refit();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TitledDialog::refit()
{
    if (!isVisible())
        return;
    // The scroll area does not hear of its content's new size by itself.
    m_scroll->widget()->updateGeometry();
    m_scroll->updateGeometry();
    fitToWindow();
}

void TitledDialog::fitToWindow()
{
    // A dialog opened from a dialog still measures itself against the main window.
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    while (host && qobject_cast<QDialog*>(host) && host->parentWidget())
        host = host->parentWidget()->window();
    QRect area = host ? host->geometry() : QRect();
    if (area.isEmpty())
        area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    const int inset = insetFor(area.width());
    const int width = qMax(200, qMin(m_maxWidth, area.width() - 2 * inset));
    int maxHeight = int(area.height() * m_heightShare);
    if (m_maxHeight > 0)
        maxHeight = qMin(maxHeight, m_maxHeight);
    setMaximumHeight(qMax(160, maxHeight));
    setFixedWidth(width);
    // The body's size hint depends on the dialog's width (wrapped texts): measure it again.
    m_scroll->updateGeometry();
    adjustSize();
    // A title wrapped over more lines than the size hint foresaw leaves the body short: grow by
    // what it lacks while the dialog may still grow, so it scrolls only when it must.
    layout()->activate();
    QWidget* content = m_scroll->widget();
    // Wrapped texts: their height at the body's width, not at their preferred width.
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(m_scroll->viewport()->width())
                                                    : content->sizeHint().height();
    const int shortfall = needed - m_scroll->viewport()->height();
    if (shortfall > 0 && height() < maximumHeight())
        resize(width, qMin(maximumHeight(), height() + shortfall));
    if (host)
        move(area.center() - QPoint(this->width() / 2, height() / 2));
}

} // namespace tavrin
