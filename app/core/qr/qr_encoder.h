#pragma once

#include "core/theme/palette/kervo_colors.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace tavrin {

enum class QrErrorCorrection { L, M, Q, H };

// The modules of one QR symbol, without quiet zone; true = dark.
class QrMatrix {
public:
    QrMatrix() = default;
    QrMatrix(int size, std::vector<bool> modules) : m_size(size), m_modules(std::move(modules)) {}

    int size() const { return m_size; }
    bool isNull() const { return m_size == 0; }
    bool isDark(int x, int y) const { return m_modules[size_t(y) * size_t(m_size) + size_t(x)]; }
    // True inside one of the three 7x7 finder patterns.
    bool isFinder(int x, int y) const;

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};

struct QrStyle {
    QColor moduleColor = kervoColor(KervoColors::ink);
    QColor finderColor = kervoColor(KervoColors::ink);
    QColor background = kervoColor(KervoColors::paper); // Qt::transparent paints no background
    qreal quietZone = 0;             // blank border inside the target, in target units
};

class QrEncoder {
public:
    // Encodes the text (UTF-8 bytes, exactly as given; version chosen by length).
    // Throws AppError when the text is empty or too long for a QR symbol.
    static QrMatrix encode(const QString& text, QrErrorCorrection level = QrErrorCorrection::L);

    // Paints the symbol into `target` (a square is used, centred), modules as square cells.
    static void paint(QPainter& painter, const QRectF& target, const QrMatrix& matrix,
                      const QrStyle& style = {});

    // Square image of `sidePx` pixels holding the symbol.
    static QImage render(const QrMatrix& matrix, int sidePx, const QrStyle& style = {});
    static QImage render(const QString& text, int sidePx, const QrStyle& style = {},
                         QrErrorCorrection level = QrErrorCorrection::L);
};

} // namespace tavrin
