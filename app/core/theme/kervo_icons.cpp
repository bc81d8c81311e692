/*
 * Turns a KervoIcon into a pixmap or a multi-resolution QIcon. The pixmap function prepares a
 * transparent canvas and a painter scaled to the 24-unit grid, then drawIcon offers the icon to
 * the drawing groups in turn. The QIcon builders render at ratios 1 and 2 and differ only in what
 * they add for the disabled mode.
 */
#include "kervo_icons.h"

#include "kervo_icon_drawing.h"

#include <QGuiApplication>
#include <QPainter>

namespace tavrin {

namespace {

// The && stops at the first group that returns true. The last group's result is ignored, so an
// icon that no group claims leaves the pixmap transparent.
void drawIcon(QPainter& p, KervoIcon icon, const QColor& c)
{
    // Each group draws its own icons and leaves the others alone.
    if (!icon_drawing::drawMarks(p, icon, c) && !icon_drawing::drawCommerce(p, icon, c))
        icon_drawing::drawDevices(p, icon, c);
}

} // namespace

QPixmap kervoIconPixmap(KervoIcon icon, const QColor& color, int size, qreal dpr)
{
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(qMax(1, qRound(size * dpr)), qMax(1, qRound(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawIcon(p, icon, color);
    return pm;
}

QIcon kervoIcon(KervoIcon icon, const QColor& color, int size, bool keepColorWhenDisabled)
{
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = kervoIconPixmap(icon, color, size, dpr);
        result.addPixmap(pm);
        if (keepColorWhenDisabled)
            result.addPixmap(pm, QIcon::Disabled);
    }
    return result;
}

QIcon kervoIconFadedWhenDisabled(KervoIcon icon, const QColor& color, int size, qreal disabledOpacity)
{
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * disabledOpacity);
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        result.addPixmap(kervoIconPixmap(icon, color, size, dpr));
        result.addPixmap(kervoIconPixmap(icon, faded, size, dpr), QIcon::Disabled);
    }
    return result;
}

} // namespace tavrin
