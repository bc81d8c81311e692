#include "kervo_dialog.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_box.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QEvent>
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
        if (widget()->hasHeightForWidth() && window()->width() > 0) {
            const bool bar = verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            height = widget()->heightForWidth(window()->width() - (bar ? verticalScrollBar()->sizeHint().width() : 0));
        }
        // As wide as the content: a frame that sizes itself by its hint is not widened by a
        // scroll bar it does not show; a frame with a width limit sets its width itself.
        // Never under what the content needs at the least, or it would scroll.
        return {content.width(), qMax(height, widget()->minimumSizeHint().height()) + 2};
    }
    // Squeezed to the window's height, it keeps a few lines; otherwise a short body keeps its
    // own height.
    QSize minimumSizeHint() const override { return {0, fitsWindow ? 60 : qMin(60, sizeHint().height())}; }
    bool fitsWindow = false;
};

// The line round the frame, drawn over the dialog's parts: without a window manager's frame a
// dialog over another dialog still shows where it ends.
class DialogEdge : public QWidget {
public:
    explicit DialogEdge(QWidget* dialog) : QWidget(dialog)
    {
        setObjectName(QStringLiteral("dialogEdge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(kervoColor(KervoColors::switchBorderOff), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Dims the main window under an open dialog and takes the taps meant for it. Only the lowest
// of stacked dialogs dims, so a dialog over a dialog does not darken the window twice.
class DialogBackdrop : public QWidget {
public:
    DialogBackdrop(QWidget* host, bool dim, std::function<void()> tapped)
        : QWidget(host), m_dim(dim), m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("dialogBackdrop"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
        host->installEventFilter(this);
        raise();
        show();
    }
    bool dims() const { return m_dim; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_dim)
        {
            // The scrim of the in-window sheets, lighter: the dialog stays the brightest thing.
            QColor scrim = kervoColor(KervoColors::topBar);
            scrim.setAlpha(90);
            QPainter(this).fillRect(rect(), scrim);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_tapped)
            m_tapped();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

private:
    bool m_dim;
    std::function<void()> m_tapped;
};

// The main window a dialog belongs to, also from a dialog's dialog.
QWidget* hostWindow(const QWidget* parent)
{
    QWidget* host = parent ? parent->window() : nullptr;
    while (host && qobject_cast<QDialog*>(host) && host->parentWidget())
        host = host->parentWidget()->window();
    return host && !qobject_cast<QDialog*>(host) ? host : nullptr;
}

} // namespace

KervoDialog::KervoDialog(const Header& header, QWidget* parent) : KervoDialog(header, Spacing(), parent) {}

KervoDialog::KervoDialog(const Header& head, const Spacing& spacing, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(head.title);
    KervoTheme::setRole(this, QStringLiteral("dialog"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    buildHeader(head, spacing);
    root->addWidget(m_header);

    m_scroll = new FitScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dialogBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("dialogBodyContent"));
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(spacing.body);
    m_body->setSpacing(spacing.bodySpacing);
    m_error = new ErrorBox(content);
    m_body->addWidget(m_error);
    m_scroll->setWidget(content);
    root->addWidget(m_scroll, 1);
    // An error box or a field shown later asks the body's layout again: fit to it then.
    content->installEventFilter(this);

    // Empty until the dialog adds its buttons; without any it takes no room.
    m_footerBox = new QWidget(this);
    m_footerBox->setObjectName(QStringLiteral("dialogFooter"));
    m_footer = new QHBoxLayout(m_footerBox);
    m_footer->setContentsMargins(spacing.footer);
    m_footer->setSpacing(spacing.footerSpacing);
    root->addWidget(m_footerBox);
    m_footerBox->hide();
    m_footerBox->installEventFilter(this);

    m_edge = new DialogEdge(this);
}

KervoDialog::~KervoDialog()
{
    dropBackdrop();
}

void KervoDialog::openClosingOnOutsideTap()
{
    m_outsideTapCloses = true;
    setWindowModality(Qt::NonModal);
    show();
    raise();
    activateWindow();
}

void KervoDialog::dropBackdrop()
{
    // Later: the tap on it that closed the dialog may be what is running now.
    if (m_backdrop) {
        m_backdrop->hide();
        m_backdrop->deleteLater();
        m_backdrop = nullptr;
    }
}

void KervoDialog::hideEvent(QHideEvent* event)
{
    dropBackdrop();
    QDialog::hideEvent(event);
}

void KervoDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_edge->setGeometry(rect());
    m_edge->raise();
}

void KervoDialog::buildHeader(const Header& head, const Spacing& spacing)
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("dialogHeader"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(spacing.header);
    row->setSpacing(spacing.headerSpacing);
    if (head.icon) {
        const QColor color = kervoColor(head.iconColor ? head.iconColor : KervoColors::brandBlue);
        const QColor tile = kervoColor(head.tileColor ? head.tileColor : KervoColors::lightBlue);
        row->addWidget(DialogParts::iconTile(*head.icon, color, tile, head.tileSize, m_header));
    }
    auto* titles = m_titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = DialogParts::label(head.title, QStringLiteral("title"), m_header);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    // A long subtitle (a cashier's name) ends in an ellipsis, whole in text() and the tooltip.
    m_subtitle = new ElidedLabel(QString(), m_header);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    KervoTheme::setRole(m_subtitle, QStringLiteral("dialogCaption"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    setSubtitle(head.subtitle);
    if (head.closable) {
        m_close = DialogParts::closeButton(m_header);
        connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(m_close, 0, Qt::AlignTop);
    }
    // A dialog that shows only its body (a receipt's "done" card) has no header row.
    m_header->setVisible(!head.title.isEmpty() || head.icon || head.closable);
}

void KervoDialog::setSubtitle(const QString& text)
{
    m_subtitle->setText(text);
    m_subtitle->setToolTip(text);
    m_subtitle->setVisible(!text.isEmpty());
}

void KervoDialog::showError(const QString& message)
{
    if (message.isEmpty())
        m_error->clear();
    else
        m_error->setMessage(message);
}

QString KervoDialog::errorMessage() const
{
    return m_error->message();
}

void KervoDialog::setBodyScrolls(bool scrolls)
{
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(scrolls ? 0 : m_scroll->widget()->minimumSizeHint().height());
}

QPushButton* KervoDialog::addAction(const QString& text, const QString& objectName, ActionRole role)
{
    // The buttons sit at the right, unless the dialog put something of its own first.
    if (m_footer->count() == 0)
        m_footer->addStretch(1);
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    switch (role) {
    case ActionRole::Primary:
        break;
    case ActionRole::Outlined:
        KervoTheme::setRole(button, QStringLiteral("dialogOutlinedButton"));
        break;
    case ActionRole::Text:
        KervoTheme::setRole(button, QStringLiteral("dialogTextButton"));
        break;
    case ActionRole::Danger:
        KervoTheme::setRole(button, QStringLiteral("dialogDangerButton"));
        break;
    }
    m_footer->addWidget(button);
    return button;
}

void KervoDialog::setBusy(QPushButton* button, bool busy)
{
    m_busy = busy;
    for (int i = 0; i < m_footer->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_footer->itemAt(i)->widget()))
            b->setEnabled(!busy);
    if (!button)
        return;
    if (auto* own = qobject_cast<BusyButton*>(button)) {
        own->setBusy(busy);
        return;
    }
    auto* spinner = button->findChild<BusySpinner*>(QStringLiteral("buttonSpinner"));
    if (busy) {
        button->setProperty("idleText", button->text());
        button->setMinimumWidth(button->width());
        button->setText(QString());
        if (!spinner) {
            spinner = new BusySpinner(18, kervoColor(KervoColors::surface), button);
            spinner->setObjectName(QStringLiteral("buttonSpinner"));
            spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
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

void KervoDialog::setWidthLimit(int maxWidth)
{
    m_maxWidth = maxWidth;
    static_cast<FitScrollArea*>(m_scroll)->fitsWindow = maxWidth > 0;
}

void KervoDialog::setHeightLimit(qreal windowShare, int maxHeight)
{
    m_heightShare = windowShare;
    m_maxHeight = maxHeight;
}

int KervoDialog::insetFor(int windowWidth)
{
    return windowWidth < 600 ? 16 : 40;
}

QRect KervoDialog::windowArea(const QWidget* parent)
{
    // A dialog opened from a dialog still measures itself against the main window.
    QWidget* host = parent ? parent->window() : nullptr;
    while (host && qobject_cast<QDialog*>(host) && host->parentWidget())
        host = host->parentWidget()->window();
    QRect area = host ? host->geometry() : QRect();
    if (area.isEmpty()) {
        const QScreen* screen = host ? host->screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    }
    return area;
}

void KervoDialog::showEvent(QShowEvent* event)
{
    if (m_maxWidth > 0) {
        // A drop-down sized to its longest entry (a 60-letter partner name) would push the body
        // wider than the dialog: entries are elided instead.
        for (QComboBox* box : findChildren<QComboBox*>()) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(8);
            // Its minimum size hint still measures the longest entry: a set minimum wins over it.
            box->setMinimumWidth(box->sizeHint().width());
        }
        fitToWindow();
    }
    // A dialog the window works beside (shown without modality) leaves it undimmed.
    const bool blocks = isModal() || windowModality() != Qt::NonModal || m_outsideTapCloses;
    if (QWidget* host = hostWindow(parentWidget()); host && blocks && !m_backdrop && !event->spontaneous()) {
        bool dimmed = false;
        // The backdrop has no meta-object of its own: findChildren<DialogBackdrop*> would return
        // every child widget of the window (its central widget too), so look at the real type.
        for (QObject* child : host->children())
            if (const auto* other = dynamic_cast<const DialogBackdrop*>(child))
                dimmed = dimmed || (other->dims() && !other->isHidden());
        QPointer<KervoDialog> self(this);
        m_backdrop = new DialogBackdrop(host, !dimmed, [self] {
            if (self && self->m_outsideTapCloses)
                self->reject();
        });
    }
    m_edge->setGeometry(rect());
    m_edge->raise();
    QDialog::showEvent(event);
}

bool KervoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The footer shows once something is put in it.
    if (watched == m_footerBox && event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent*>(event)->child()->isWidgetType())
        m_footerBox->show();
    if (m_maxWidth > 0 && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest
        && !m_refitQueued && isVisible()) {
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

void KervoDialog::refit()
{
    // The scroll area does not hear of its content's new size by itself.
    m_scroll->widget()->updateGeometry();
    m_scroll->updateGeometry();
    if (m_maxWidth > 0) {
        if (isVisible()) // else showing fits it
            fitToWindow();
        return;
    }
    adjustSize();
    growToBody();
}

void KervoDialog::growToBody()
{
    // Wrapped texts (a title over more lines than the size hint foresaw, an error) leave the
    // body short: grow by what it lacks while the dialog may still grow, so it scrolls only
    // when it must.
    layout()->activate();
    // The scroll area's own size (it has no frame): its viewport is only resized once shown.
    QWidget* content = m_scroll->widget();
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(m_scroll->width())
                                                    : content->sizeHint().height();
    const int shortfall = qMax(needed, content->minimumSizeHint().height()) - m_scroll->height();
    if (shortfall > 0 && height() < maximumHeight())
        resize(width(), qMin(maximumHeight(), height() + shortfall));
}

void KervoDialog::fitToWindow()
{
    const QRect area = windowArea(parentWidget());
    const bool hosted = parentWidget() != nullptr;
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
    growToBody();
    if (hosted)
        move(area.center() - QPoint(this->width() / 2, height() / 2));
}

} // namespace tavrin
