#pragma once

#include "transfer_manifest.h"

#include <QByteArray>
#include <QString>

namespace tavrin {

// What exportBundle returns: the whole .tvrn file, its manifest and a suggested file name.
struct ExportBundleResult {
    QByteArray bytes;
    TransferManifest manifest;
    QString fileName;
};

} // namespace tavrin
