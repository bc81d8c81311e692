#pragma once

#include "core/texts.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace tavrin {

// Durations of the splash sequence (ms); tests pass shorter ones.
struct SplashTiming {
    int animationMs = 900;  // fade + slide of each stage
    int stageTwoMs = 1800;  // from creation to stage 2
    int handOverMs = 2000;  // from stage 2 to the shift gate
    int crossFadeMs = 600;  // splash -> gate
};

// First screen: the logo card (stage 1), then the branding (stage 2), then it signals finished
// and the shell moves on. Loads nothing but its own picture.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLogoAsset = QStringLiteral(":/assets/images/logo.png");
    static inline const QString kProductName = CommonTexts::kProductName;
    static inline const QString kTagline = CommonTexts::kTagline;

    using Timing = SplashTiming;

    explicit SplashScreen(QWidget* parent = nullptr, const QString& logoPath = kLogoAsset,
                          Timing timing = Timing());

    int stage() const { return m_stage; }
    const Timing& timing() const { return m_timing; }
    bool hasLogo() const { return !m_logo.isNull(); }
    // Animation progress 0..1 of the visible stage.
    qreal progress() const { return m_progress; }

    // Both effects of the stage animation at progress t (0..1): opacity and the downward offset
    // as a fraction of the content's height.
    static qreal opacityAt(qreal t);
    static qreal slideOffsetAt(qreal t);

Q_SIGNALS:
    void stageChanged(int stage);
    // Stage two has been shown for its time: the next screen may take over.
    void finished();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void startStageTwo();
    void handOver();
    void paintLogoCard(QPainter& p, const QPointF& centre);
    void paintBranding(QPainter& p, const QPointF& centre);

    Timing m_timing;
    int m_stage = 1;
    qreal m_progress = 0.0;
    QPixmap m_logo;
    QVariantAnimation* m_anim;
    QVariantAnimation* m_spin;
};

} // namespace tavrin
