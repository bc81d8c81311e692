#pragma once

#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/models/installer_manifest.h"

#include <QObject>

#include <exception>
#include <functional>

namespace tavrin {

// Fetches another device's installer manifest and downloads its installer, checking the
// SHA-256 before anything is handed on. Runs on the calling thread's event loop; callbacks
// arrive on that thread and never after the client is deleted.
class InstallerTransferClient : public QObject {
    Q_OBJECT
public:
    static inline const QString kInvalidPinText = QStringLiteral("Invalid PIN. Please check the 6-digit PIN.");
    static inline const QString kChecksumText =
        QStringLiteral("Installer checksum mismatch (file may have been corrupted during transfer).");
    // "Sender returned HTTP 404."
    static QString senderStatusText(int status);

    struct Options {
        int headTimeoutMs = 30000;  // connecting and the response head
        int stallTimeoutMs = 60000; // the body may take as long as it needs, but not stand still
    };

    explicit InstallerTransferClient(QObject* parent = nullptr);
    InstallerTransferClient(Options options, QObject* parent = nullptr);

    using Failed = std::function<void(std::exception_ptr)>;

    void fetchInstallerInfo(const InstallerConnectionInfo& info, std::function<void(InstallerManifest)> done,
                            Failed failed);

    // Writes the body to `targetFile` (its folder is made when missing), calling progress with
    // the bytes so far and the Content-Length (-1 when absent). A checksum that does not match,
    // or an empty expected one, deletes the file and fails with FormatError kChecksumText.
    void downloadInstallerToFile(const InstallerConnectionInfo& info, const QString& targetFile,
                                 const QString& expectedSha256,
                                 std::function<void(qint64 received, qint64 total)> progress,
                                 std::function<void(QString path)> done, Failed failed);

private:
    Options m_options;
};

} // namespace tavrin
