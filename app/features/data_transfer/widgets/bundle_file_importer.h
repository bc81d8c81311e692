#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tavrin {

class TransferPage;

// The one import of a .tvrn file on the transfer page, started from the Bluetooth or the backup
// tab: pick the file, read its manifest, ask, then merge with progress and Cancel in the strip.
// Both tabs' import buttons follow busyChanged(), so a second import cannot start beside it.
class BundleFileImporter : public QObject {
    Q_OBJECT
public:
    static inline const QString kOpenTitle = QStringLiteral("Select Tavrin Backup (.tvrn)");
    static inline const QString kOpenFilter = QStringLiteral("All files (*)");
    static inline const QString kImportFailedPrefix = QStringLiteral("Import failed: ");

    // Dialogs open over `dialogParent`.
    BundleFileImporter(TransferPage* page, QWidget* dialogParent);

    bool isBusy() const { return m_busy; }
    void start();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);
    void merge(const QString& file, bool settings);
    void failed(const QString& error);

    TransferPage* m_page;
    QWidget* m_dialogParent;
    bool m_busy = false;
};

} // namespace tavrin
