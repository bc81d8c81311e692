#pragma once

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

// The picture of a file, or a null image when the path is blank, missing or not an image.
QImage loadImageQuietly(const QString& path);

} // namespace tavrin::pdf
