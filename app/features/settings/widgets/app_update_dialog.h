/*
 * Declares a dialog that owns both the update service and all state its pages are drawn from.
 * Service callbacks write to these fields, and the page is then redrawn from them, so the widgets
 * hold no state of their own.
 */
#pragma once

#include "core/services/app_update_service.h"

#include "core/widgets/kervo_dialog.h"

#include <exception>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavrin {

// "In-App Update": checks the release manifest on opening, offers a newer release, downloads
// and starts it with a progress bar, and turns every failure into one readable sentence.
class AppUpdateDialog : public KervoDialog {
    Q_OBJECT
public:
    enum class UpdatePhase { checking, upToDate, available, downloading, installerLaunched, error };

    static inline const QString kTitle = QStringLiteral("In-App Update");
    static inline const QString kCheckingText = QStringLiteral("Checking for updates...");
    static inline const QString kUnreachableText = QStringLiteral(
        "Could not reach the update server. Please check your internet connection and try again.");
    static inline const QString kLaunchedText =
        QStringLiteral("Installer launched. Tavrin will close and update automatically.");

    // Construction already starts the check, so a caller only has to show the dialog.
    explicit AppUpdateDialog(QWidget* parent = nullptr,
                             AppUpdateService::Options options = AppUpdateService::defaultOptions());
    ~AppUpdateDialog() override;

    UpdatePhase phase() const { return m_phase; }
    QString errorText() const { return m_error; }
    // The sentence shown for a failure.
    static QString friendlyErrorText(std::exception_ptr error);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void check();
    void download();
    void setPhase(UpdatePhase phase);
    void rebuildBody();
    QPushButton* addButton(const QString& text, const QString& objectName, bool primary);

    AppUpdateService* m_service;
    UpdatePhase m_phase = UpdatePhase::checking;
    // Empty until a check succeeds. It is kept through a download, so a cancelled one can return
    // to the same offer.
    std::optional<UpdateCheckResult> m_result;
    QString m_status = kCheckingText;
    QString m_error;
    // Runs from 0 to 1; at 0 the bar shows activity without a position.
    double m_fraction = 0;
    qint64 m_received = 0;
    qint64 m_total = 0;
    // Never null; download replaces it with a fresh flag each time.
    std::shared_ptr<bool> m_cancel = std::make_shared<bool>(false);
    int m_generation = 0; // a closed or retried check lands nowhere

    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_buttons = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_percentText = nullptr;
    QLabel* m_statusLabel = nullptr;
    // Set only while the download page is built, which is how rebuildBody knows it can update in
    // place.
    QProgressBar* m_bar = nullptr;
};

} // namespace tavrin
