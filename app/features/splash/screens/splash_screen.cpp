/*
 * Paints a two-stage start-up screen and times its own way through it. The constructor starts the
 * fade and slide at once and arms a timer; startStageTwo then rewinds that same animation,
 * switches the content and arms a second timer, whose handOver emits finished. Painting keeps no
 * state of its own: paintEvent reads the stage and the progress, turns the progress into opacity
 * and offset through the two static curve functions, and picks the matching paint method.
 */
#include "splash_screen.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace tavrin {

namespace {

constexpr qreal kCardSize = 220;
constexpr qreal kCardRadius = 28;
constexpr qreal kLogoPadding = 34;
constexpr qreal kFallbackIconSize = 90;
constexpr qreal kBrandIconSize = 54;
constexpr qreal kBrandSquare = 96;
constexpr qreal kBrandSquareRadius = 20;
constexpr qreal kSpinnerSize = 32;
constexpr qreal kSpinnerStroke = 2.8;
// The slide starts this share of the content's height below its resting place: 22 px for the 220
// px card and 27.2 px for the 272 px branding column.
constexpr qreal kSlideFraction = 0.10;

// Stage 2 column: square, gap, name, gap, tagline, gap, spinner.
constexpr qreal kGapAfterSquare = 26;
constexpr qreal kNameHeight = 46;
constexpr qreal kGapAfterName = 4;
constexpr qreal kTaglineHeight = 24;
constexpr qreal kGapAfterTagline = 44;
// Must list the same heights and gaps that paintBranding steps through, or the column is no longer
// centred. Here 96 + 26 + 46 + 4 + 24 + 44 + 32 = 272.
constexpr qreal kBrandingHeight = kBrandSquare + kGapAfterSquare + kNameHeight + kGapAfterName
                                  + kTaglineHeight + kGapAfterTagline + kSpinnerSize;

// Soft shadow: black at 6 %, blur 24, 10 down, approximated by stacked rounded rectangles.
void paintSoftShadow(QPainter& p, const QRectF& card, qreal radius)
{
    // With 12 steps and half the blur at 12, layer i grows by i px, less the 4 px inset: the
    // largest reaches 8 px past the card and the smallest lies 3 px inside it. Each has alpha 2 of
    // 255, so the overlap darkens towards the middle.
    constexpr int kSteps = 12;
    constexpr qreal kBlur = 24;
    const QRectF base = card.translated(0, 10);
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = kSteps; i >= 1; --i) {
        const qreal grow = kBlur / 2 * i / kSteps;
        QColor shade = kervoColor(KervoColors::shadow);
        shade.setAlpha(qRound(255 * 0.06 / kSteps * 1.6));
        p.setBrush(shade);
        p.drawRoundedRect(base.adjusted(-grow + 4, -grow + 4, grow - 4, grow - 4), radius + grow, radius + grow);
    }
    p.restore();
}

} // namespace

SplashScreen::SplashScreen(QWidget* parent, const QString& logoPath, Timing timing)
    : QWidget(parent), m_timing(timing), m_logo(logoPath), m_anim(new QVariantAnimation(this)),
      m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(false);

    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(m_timing.animationMs);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    m_anim->start();

    // Keeps the stage 2 spinner turning.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    // The animated value is ignored; each tick only asks for a repaint, because the spinner's
    // angle comes from BusySpinner::currentPhase().
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });

    // Timers are owned by this widget: once the splash is gone they never fire.
    QTimer::singleShot(m_timing.stageTwoMs, this, [this] { startStageTwo(); });
}

qreal SplashScreen::opacityAt(qreal t)
{
    // Material's ease-in: cubic Bezier (0.42, 0, 1, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

// Falls quickly, then settles: at t = 0.5 the curve gives 0.875, so 0.10 * 0.125 = 0.0125 of the
// height remains, or 2.75 px for the logo card.
qreal SplashScreen::slideOffsetAt(qreal t)
{
    return kSlideFraction * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(qBound(0.0, t, 1.0)));
}

void SplashScreen::startStageTwo()
{
    // start() does nothing on a running animation, so a stage 1 animation longer than stageTwoMs
    // has to be stopped first. Resetting the progress keeps the branding from appearing at full
    // opacity for a frame.
    m_anim->stop();
    m_progress = 0.0;
    m_stage = 2;
    m_anim->start();
    m_spin->start();
    update();
    Q_EMIT stageChanged(m_stage);
    // Counted from the start of stage 2, so with the default timing finished comes about 1800 +
    // 2000 = 3800 ms after construction.
    QTimer::singleShot(m_timing.handOverMs, this, [this] { handOver(); });
}

void SplashScreen::handOver()
{
    m_spin->stop();
    Q_EMIT finished();
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Filled before the opacity is set, so the background stays solid while only the content
    // fades.
    p.fillRect(rect(), kervoColor(KervoColors::screenBackground));

    const qreal contentHeight = m_stage == 1 ? kCardSize : kBrandingHeight;
    const QPointF centre(width() / 2.0, height() / 2.0 + slideOffsetAt(m_progress) * contentHeight);
    p.setOpacity(opacityAt(m_progress));
    if (m_stage == 1)
        paintLogoCard(p, centre);
    else
        paintBranding(p, centre);
}

void SplashScreen::paintLogoCard(QPainter& p, const QPointF& centre)
{
    const QRectF card(centre.x() - kCardSize / 2, centre.y() - kCardSize / 2, kCardSize, kCardSize);
    paintSoftShadow(p, card, kCardRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(kervoColor(KervoColors::surface));
    p.drawRoundedRect(card, kCardRadius, kCardRadius);

    if (!m_logo.isNull()) {
        const QRectF box = card.adjusted(kLogoPadding, kLogoPadding, -kLogoPadding, -kLogoPadding);
        // Fits the picture into the 152 px box left by the padding without distorting it: a 400 x
        // 200 logo becomes 152 x 76 and is centred.
        QSizeF size = m_logo.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.drawPixmap(target, m_logo, QRectF(m_logo.rect()));
    } else {
        const QPixmap icon = kervoIconPixmap(KervoIcon::PointOfSale, kervoColor(KervoColors::brandBlue),
                                             int(kFallbackIconSize), devicePixelRatioF());
        p.drawPixmap(QPointF(centre.x() - kFallbackIconSize / 2, centre.y() - kFallbackIconSize / 2), icon);
    }
}

void SplashScreen::paintBranding(QPainter& p, const QPointF& centre)
{
    const QColor blue = kervoColor(KervoColors::brandBlue);
    // y is the top edge of the next element; each block adds its own height and the gap after it
    // before the next one is drawn.
    qreal y = centre.y() - kBrandingHeight / 2;

    const QRectF square(centre.x() - kBrandSquare / 2, y, kBrandSquare, kBrandSquare);
    p.setPen(Qt::NoPen);
    p.setBrush(kervoColor(KervoColors::lightBlue));
    p.drawRoundedRect(square, kBrandSquareRadius, kBrandSquareRadius);
    const QPixmap icon = kervoIconPixmap(KervoIcon::Storefront, blue, int(kBrandIconSize), devicePixelRatioF());
    p.drawPixmap(QPointF(square.center().x() - kBrandIconSize / 2, square.center().y() - kBrandIconSize / 2), icon);
    y += kBrandSquare + kGapAfterSquare;

    QFont name = KervoTheme::font(34, QFont::ExtraBold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(name);
    p.setPen(blue);
    p.drawText(QRectF(0, y, width(), kNameHeight), Qt::AlignHCenter | Qt::AlignVCenter, kProductName);
    y += kNameHeight + kGapAfterName;

    p.setFont(KervoTheme::font(16, QFont::Medium));
    p.setPen(kervoColor(KervoColors::secondaryText));
    p.drawText(QRectF(0, y, width(), kTaglineHeight), Qt::AlignHCenter | Qt::AlignVCenter, kTagline);
    y += kTaglineHeight + kGapAfterTagline;

    BusySpinner::paintSpinner(p, QRectF(centre.x() - kSpinnerSize / 2, y, kSpinnerSize, kSpinnerSize),
                              BusySpinner::currentPhase(), blue, kSpinnerStroke);
}

} // namespace tavrin
