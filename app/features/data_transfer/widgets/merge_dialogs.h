#pragma once

#include "features/data_transfer/models/merge_import_result.h"
#include "features/data_transfer/models/transfer_manifest.h"

#include "core/widgets/kervo_dialog.h"

#include <functional>
#include <optional>

class QCheckBox;

namespace tavrin {

// Shows an incoming bundle's manifest and asks whether to merge it. The answer is the settings
// choice (false when the bundle carries no settings), or nothing when cancelled or dismissed.
class MergeConfirmDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Confirm Merge Import");
    static inline const QString kIntro =
        QStringLiteral("Incoming data will be merged into this device without deleting existing records.");
    static inline const QString kSettingsBox = QStringLiteral("Also merge Store Branding & Payment QR settings");
    static inline const QString kMerge = QStringLiteral("Merge Data");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kFullScope = QStringLiteral("Full Data");
    static inline const QString kCatalogScope = QStringLiteral("Catalog & Settings Only");
    static inline const QString kDateFormat = QStringLiteral("MMM d, yyyy h:mm AP");

    MergeConfirmDialog(const TransferManifest& manifest, const QString& source, QWidget* parent);

    // Opens the dialog window-modal without blocking; `answer` runs once when it closes.
    static MergeConfirmDialog* ask(QWidget* parent, const TransferManifest& manifest, const QString& source,
                                   std::function<void(std::optional<bool> importSettings)> answer);

    std::optional<bool> answer() const;

private:
    bool m_includesSettings;
    QCheckBox* m_settings = nullptr;
};

// "Merge Complete": the counts of a finished merge.
class MergeSummaryDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Merge Complete");
    static inline const QString kDone = QStringLiteral("Done");

    MergeSummaryDialog(const MergeImportResult& result, QWidget* parent);
    static MergeSummaryDialog* present(QWidget* parent, const MergeImportResult& result);
    // The rows as shown: label and value.
    static QList<QPair<QString, QString>> rows(const MergeImportResult& result);
};

} // namespace tavrin
