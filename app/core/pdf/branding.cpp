/*
 * Gathers the store's name, contact details and logo from the settings and lays them out as a
 * centred heading on a PDF column. Branding::load() reads the settings and decodes the logo, and
 * addLetterhead() then adds only the parts that are present. The last decoded image is shared
 * between calls behind a mutex.
 */
#include "branding.h"

#include "core/services/store_settings_service.h"

#include "core/theme/palette/kervo_colors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace tavrin::pdf {

QImage loadImageQuietly(const QString& path)
{
    const QString p = path.trimmed();
    const QFileInfo info(p);
    if (p.isEmpty() || !info.isFile())
        return {};
    // Every receipt and slip shows the logo: it is decoded once, and again only when the file
    // changes.
    struct Decoded {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        QImage image;
    };
    static QMutex mutex;
    static Decoded last;
    const QDateTime modified = info.lastModified();
    {
        // The lock is released before the file is read, so a slow decode does not block other
        // callers. Two threads may then decode the same file, and the later one's result stays.
        QMutexLocker lock(&mutex);
        if (last.path == p && last.modified == modified && last.size == info.size())
            return last.image;
    }
    QFile file(p);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A failed read or decode leaves the cached image as it was and is tried again on the next
    // call.
    QImage image;
    if (!image.loadFromData(file.readAll()))
        return {};
    QMutexLocker lock(&mutex);
    last = Decoded{p, modified, info.size(), image};
    return image;
}

Branding Branding::load()
{
    const StoreSettings settings = StoreSettingsService::load();
    Branding b;
    b.storeName = settings.storeName.isEmpty() ? StoreSettingsService::kDefaultStoreName : settings.storeName;
    b.tagline = settings.tagline;
    b.address = settings.address;
    b.phone = settings.phone;
    b.logo = loadImageQuietly(settings.logoPath);
    return b;
}

QString Branding::heading() const
{
    // Falls back again because a Branding need not come from load() and may have no name.
    return (storeName.isEmpty() ? StoreSettingsService::kDefaultStoreName : storeName).toUpper();
}

void addLetterhead(Column& col, const Branding& brand, const LetterheadStyle& style)
{
    auto centred = [](qreal size, bool bold) { return TextStyle{size, bold, kervoColor(KervoColors::ink), Qt::AlignHCenter, 0}; };
    if (!brand.logo.isNull()) {
        col.add(std::make_shared<Center>(
            std::make_shared<Image>(brand.logo, style.logoSide, style.logoSide, Image::Mode::Fit)));
        col.add(spacer(style.logoGap));
    }
    col.add(text(brand.heading(), centred(style.nameSize, true)));
    if (!brand.tagline.isEmpty())
        col.add(text(brand.tagline, centred(style.taglineSize, false)));
    QStringList contact;
    if (!brand.address.isEmpty())
        contact << brand.address;
    if (!brand.phone.isEmpty())
        contact << (style.phoneLabel ? QStringLiteral("Tel: ") + brand.phone : brand.phone);
    // Joining a list puts the separator only between parts that exist: with no address the line is
    // just the phone, and with neither there is no line.
    if (!contact.isEmpty())
        col.add(text(contact.join(QStringLiteral(" | ")), centred(style.contactSize, false)));
}

} // namespace tavrin::pdf
