/*
 * Declares a settings page that works on edited copies of the stored values, together with the
 * texts it shows and the widths at which it changes shape. Its owner constructs it, which starts
 * the first load, and then listens to the signals, since loading, saving and resetting finish
 * after the call that began them. The public actions match the page's buttons, so they can also be
 * called directly, and the read-only accessors tell what is still running.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// Forward declarations are enough because the members are pointers; the source file includes the
// full types.
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class BusySpinner;
class MerchantQrCard;
class StatePages;

// The settings section: store branding with the logo, the priority-number threshold, the GCash
// and Maya merchant QR codes, the ways to data transfer and updates, and the reset of all
// transaction data. Holds edited copies until "Save Settings".
class PaymentSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHeading = QStringLiteral("Store Profile & QR Settings");
    static inline const QString kSubheading =
        QStringLiteral("Configure your business branding, priority ticket queue, and merchant QR codes");
    static inline const QString kSave = QStringLiteral("Save Settings");
    static inline const QString kBrandingTitle = QStringLiteral("Store Branding & Printable Document Header");
    static inline const QString kBrandingLine = QStringLiteral(
        "This store name and logo will automatically appear on printed receipts, catalogs, and sales reports.");
    static inline const QString kStoreLogo = QStringLiteral("Store Logo");
    static inline const QString kUpload = QStringLiteral("Upload");
    static inline const QString kChange = QStringLiteral("Change");
    static inline const QString kRemoveLogo = QStringLiteral("Remove Logo");
    static inline const QString kPickLogoTitle = QStringLiteral("Select Store Logo");
    // Qt's filter form: a label, then the patterns in brackets separated by spaces.
    static inline const QString kLogoFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)");
    static inline const QString kNameField = QStringLiteral("Store / Business Name *");
    static inline const QString kNameHint = QStringLiteral("e.g. My Cafe & Restaurant");
    static inline const QString kTaglineField = QStringLiteral("Subtitle / Tagline");
    static inline const QString kTaglineHint = QStringLiteral("e.g. Fresh Daily & Delicious");
    static inline const QString kPhoneField = QStringLiteral("Contact Number (Optional)");
    static inline const QString kPhoneHint = QStringLiteral("e.g. 09171234567");
    static inline const QString kAddressField = QStringLiteral("Address / Location (Optional)");
    static inline const QString kAddressHint = QStringLiteral("e.g. Main Street, City");
    static inline const QString kThresholdField = QStringLiteral("Priority Number Reset Threshold");
    // A placeholder, seen only while the field is empty. Saving an empty field stores the
    // service's default limit, not this text.
    static inline const QString kThresholdHint = QStringLiteral("100");
    static inline const QString kThresholdNote = QStringLiteral(
        "Priority queue resets back to 1 after reaching this number (e.g. 100). Resets daily.");
    static inline const QString kGcashTitle = QStringLiteral("GCash Merchant QR");
    static inline const QString kGcashNote =
        QStringLiteral("Paste your GCash payment link, QRPH string, or account number for customers to scan.");
    static inline const QString kMayaTitle = QStringLiteral("Maya Merchant QR");
    static inline const QString kMayaNote =
        QStringLiteral("Paste your Maya merchant pay link, QRPH string, or account number for customers to scan.");
    static inline const QString kTransferTitle = QStringLiteral("Offline Data Transfer (No Internet Required)");
    static inline const QString kTransferLine = QStringLiteral(
        "Transfer products, images, partners, settings, and sales between Android and Windows devices via Local "
        "Wi-Fi / Hotspot QR, Bluetooth, or portable .tvrn backup files in Merge Mode.");
    static inline const QString kOpenTransfer = QStringLiteral("Open Data Transfer");
    static inline const QString kStaffTitle = QStringLiteral("Staff & Access");
    static inline const QString kStaffLine =
        QStringLiteral("PINs for each person at the till, rights by role, and the activity log of who changed what.");
    // Written with a single "&"; buildUi() doubles it for the button, while kStaffTitle goes to a
    // label without a buddy, which shows "&" as it is.
    static inline const QString kOpenStaff = QStringLiteral("Open Staff & Access");
    static inline const QString kUpdatesTitle = QStringLiteral("App Updates");
    static inline const QString kUpdatesLine = QStringLiteral(
        "Check for newer Tavrin releases and download, verify, and install updates directly inside the app "
        "without leaving to a browser.");
    static inline const QString kCheckUpdates = QStringLiteral("Check for Updates");
    static inline const QString kResetTitle = QStringLiteral("Data Management — Reset Transaction Data");
    static inline const QString kResetLine = QStringLiteral(
        "Permanently clears all sales, sale items, profit sharing logs, shifts, and priority numbers. Products, "
        "partners, profit sharing rules, and store/QR settings are kept.");
    static inline const QString kResetButton = QStringLiteral("Reset All Transaction Data");
    static inline const QString kSaved =
        QStringLiteral("Store Profile, Priority Queue & Payment QR settings saved successfully!");
    // This and the other "Failed to" texts end in a colon and a blank because the error message is
    // appended to them.
    static inline const QString kSaveFailed = QStringLiteral("Failed to save settings: ");
    static inline const QString kLoadFailed = QStringLiteral("Failed to load settings: ");
    static inline const QString kResetDone =
        QStringLiteral("All transaction data has been reset. Please open a new shift.");
    static inline const QString kResetFailed = QStringLiteral("Failed to reset transaction data: ");
    static inline const QString kTransferUnavailable =
        QStringLiteral("Data transfer is not available yet in this version.");
    static inline const QString kUpdatesUnavailable =
        QStringLiteral("Checking for updates is not available yet in this version.");
    // Widths below this count as narrow: 719 stacks the header and the branding fields, 720 does
    // not.
    static constexpr int kNarrow = 720;
    // The first width at which the two merchant cards share a row, so 820 itself is included.
    static constexpr int kMerchantsSideBySide = 820;

    explicit PaymentSettingsScreen(QWidget* parent = nullptr);
    ~PaymentSettingsScreen() override;

    // True from construction until the form is filled, and still true after a failed load.
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // True from the user's confirmation on. A failed reset clears it, a successful one does not.
    bool isResetting() const { return m_resetting; }
    QString versionText() const { return m_versionText; }
    // The path as edited, which may differ from the stored one until save() has run.
    QString logoPath() const { return m_logoPath; }
    // Created in the constructor and owned by the widget tree, so callers must not delete the
    // cards.
    MerchantQrCard* gcashCard() const { return m_gcash; }
    MerchantQrCard* mayaCard() const { return m_maya; }

    void load();
    // Does nothing while a load or another save is running. Otherwise it ends in saved() or in an
    // error message on the page.
    void save();
    void pickLogo();
    void removeLogo();
    void openDataTransfer();
    void checkForUpdates();
    // Opens the confirmation dialog; nothing is deleted unless the user agrees.
    void askReset();

Q_SIGNALS:
    // Sent after each successful load, including reloads; a failed load shows its error page and
    // sends nothing.
    void loaded();
    void saved();
    // All transaction data is gone: the frame replaces itself by the shift gate.
    void transactionDataReset();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    QWidget* buildBranding(QWidget* parent);
    // Uses the layouts and cells made by buildUi(), so it must not be called before that has
    // finished.
    void applyWidth(int width);
    void setLogoPath(const QString& path);
    void setSaving(bool saving);
    void setResetting(bool resetting);

    // Starts as true, so there is no moment before the first load at which the empty fields could
    // be saved.
    bool m_loading = true;
    bool m_saving = false;
    bool m_resetting = false;
    QString m_logoPath;
    QString m_versionText;
    // Goes up with each setLogoPath() call; a picture that was read for an older number is thrown
    // away.
    quint64 m_logoGeneration = 0;

    // The widget and layout pointers from here on do not own anything: Qt's parent objects delete
    // what they point to.
    StatePages* m_pages = nullptr;
    QBoxLayout* m_headerLayout = nullptr;
    QPushButton* m_saveButton = nullptr;
    BusySpinner* m_saveSpinner = nullptr;
    QLabel* m_logoBox = nullptr;
    QPushButton* m_logoButton = nullptr;
    QPushButton* m_removeLogoButton = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_tagline = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_threshold = nullptr;
    QGridLayout* m_brandingGrid = nullptr;
    // In the order name, tagline, phone, address, threshold, which applyWidth() relies on.
    QList<QWidget*> m_brandingCells;
    QWidget* m_logoColumn = nullptr;
    // Holds the logo column and the fields, side by side or, on a narrow screen, one above the
    // other.
    QBoxLayout* m_brandingBody = nullptr;
    QBoxLayout* m_merchantsLayout = nullptr;
    MerchantQrCard* m_gcash = nullptr;
    MerchantQrCard* m_maya = nullptr;
    QLabel* m_versionBadge = nullptr;
    QPushButton* m_resetButton = nullptr;
    BusySpinner* m_resetSpinner = nullptr;
};

} // namespace tavrin
