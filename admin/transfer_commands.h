#pragma once

#include "features/data_transfer/models/transfer_scope.h"

#include <QString>
#include <functional>

namespace tavrin {
class DataBundleService;
struct MergeImportResult;
}

namespace tavrin::admin {

// tavrin-admin share: exports a bundle and serves it on the local network until Ctrl-C or
// SIGTERM. The first line of standard output is the QR payload, then the QR code, then the
// status texts as they come; each wrong PIN a device sends goes to `wrongPin` with its
// address. Returns the exit code.
int runShare(DataBundleService& service, TransferScope scope, bool includeSettings,
             const std::function<void(const QString& address)>& wrongPin);

// tavrin-admin receive: fetches the manifest from a share, downloads the bundle with a progress
// line, merges it and prints the counts (also into *merged when given). Returns the exit code;
// failures throw.
int runReceive(DataBundleService& service, const QString& host, int port, const QString& pin, bool importSettings,
               MergeImportResult* merged);

// The QR code of `text` in terminal characters (two modules a line), black on white.
QString terminalQr(const QString& text, bool colour);

} // namespace tavrin::admin
