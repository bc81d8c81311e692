#pragma once

#include "core/pdf/pdf_elements.h"

#include <QImage>
#include <QString>

namespace tavrin::pdf {

// The store's letterhead for printed documents, read afresh from the store settings.
struct Branding {
    QString storeName;
    QString tagline;
    QString address;
    QString phone;
    QImage logo; // null when there is none or it cannot be read or decoded

    static Branding load();
    // The store name as a document's heading: upper case, the default name when blank.
    QString heading() const;
};

// Sizes of the letterhead at the top of a page, in points.
struct LetterheadStyle {
    qreal logoSide;       // the logo is fitted into a square this big
    qreal logoGap;        // space under the logo
    qreal nameSize;
    qreal taglineSize;
    qreal contactSize;
    bool phoneLabel = true; // "Tel: " before the phone number
};

// Adds the logo, the heading in bold, the tagline and "address | Tel: phone" to `col`, centred;
// each part only when the store has it.
void addLetterhead(Column& col, const Branding& brand, const LetterheadStyle& style);

// The picture of a file, or a null image when the path is blank, missing or not an image.
QImage loadImageQuietly(const QString& path);

} // namespace tavrin::pdf
