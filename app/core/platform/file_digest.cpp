/*
 * Hashes a file by letting the hash object pull from the open device; a failed open and a failed
 * read both end in an AppError.
 */
#include "file_digest.h"

#include "core/errors.h"

#include <QCryptographicHash>
#include <QFile>

namespace tavrin {

QString sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace tavrin
