#pragma once

#include <QString>

namespace tavrin {

// SHA-256 of a whole file, read in blocks (never whole into memory), as 64 lower-case hex
// digits. Throws AppError when the file cannot be read.
QString sha256OfFile(const QString& path);

} // namespace tavrin
