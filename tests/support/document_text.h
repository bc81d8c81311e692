#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tavrin::test {

// Checks that the needles occur in this order in the text, its white space simplified.
::testing::AssertionResult inOrder(const QString& text, const QStringList& needles);

// What a PDF holds, read back with QtPdf.
int pdfPageCount(const QByteArray& pdf);
QString pdfText(const QByteArray& pdf, int page = -1); // -1: all pages joined
QSizeF pdfPageSize(const QByteArray& pdf, int page = 0);
// The page drawn on white paper.
QImage pdfPageImage(const QByteArray& pdf, int page, qreal scale);
// The QR codes found in an image.
QStringList decodeQrCodes(const QImage& image);

} // namespace tavrin::test
