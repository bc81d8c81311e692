#pragma once

#include "core/platform/async.h"
#include "core/theme/kervo_icons.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QRgb>

#include <functional>
#include <optional>
#include <type_traits>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class ErrorBox;

// The frame of every modal dialog, in the dialog look of the theme:
//   header  icon tile (optional), title, subtitle that elides, close button (can be left out)
//   body    the error box, then what the dialog adds to body(); it scrolls when it must
//   footer  the dialog's buttons: addAction() puts them at the right in their role
// A dialog derives from it or is one:
//
//     KervoDialog dialog({.title = kTitle, .icon = KervoIcon::Print}, parent);
//     dialog.body()->addWidget(...);
//     QPushButton* print = dialog.addAction(kPrint, "printButton", KervoDialog::ActionRole::Primary);
//     ... dialog.setBusy(print, true) while the work runs, dialog.showError(message) when it fails.
//
// setWidthLimit() lets the frame size itself: as wide as the limit allows, `insetFor()` from the
// window's sides, growing with its body (refit() after the body changed) up to the height limit.
// Dialogs with several pages (loading, form, summary) put a QStackedWidget into body() and keep
// the one header. In-window sheets are ModalOverlay, not dialogs.
class KervoDialog : public QDialog {
    Q_OBJECT
public:
    enum class ActionRole { Primary, Outlined, Text, Danger };

    struct Header {
        QString title = {};
        std::optional<KervoIcon> icon = {}; // none: no tile
        QRgb iconColor = 0;            // 0: the theme's brand blue on light blue
        QRgb tileColor = 0;
        int tileSize = 36;
        QString subtitle = {}; // empty: hidden until setSubtitle()
        bool closable = true;
    };

    // Where the parts sit; the defaults are those of the back office's dialogs.
    struct Spacing {
        QMargins header{22, 16, 14, 6};
        int headerSpacing = 8;
        QMargins body{22, 6, 22, 8};
        int bodySpacing = 12;
        QMargins footer{22, 10, 22, 18};
        int footerSpacing = 10;
    };

    explicit KervoDialog(const Header& header, QWidget* parent = nullptr);
    KervoDialog(const Header& header, const Spacing& spacing, QWidget* parent);
    ~KervoDialog() override;

    // objectNames "dialogTitle", "dialogSubtitle", "closeButton"; the header row is "dialogHeader".
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    void setSubtitle(const QString& text);
    QPushButton* closeButton() const { return m_close; }
    QWidget* headerWidget() const { return m_header; }
    // The column of the title and the subtitle, for lines of the header a dialog adds itself.
    QVBoxLayout* titleColumn() const { return m_titles; }

    // Shows the whole message in the error box at the top of the body; empty hides it.
    void showError(const QString& message);
    QString errorMessage() const;
    ErrorBox* errorBox() const { return m_error; }

    QVBoxLayout* body() const { return m_body; }
    // The body's scroll area ("dialogBody").
    QScrollArea* bodyArea() const { return m_scroll; }
    // For a body that keeps one size or scrolls by itself (a list, a PDF preview): the frame
    // never scrolls it and never makes it smaller than its minimum.
    void setBodyScrolls(bool scrolls);

    QHBoxLayout* footer() const { return m_footer; }
    // A button at the right of the footer, in the look of its role.
    QPushButton* addAction(const QString& text, const QString& objectName, ActionRole role);
    // Disables every footer button and shows a spinner on `button` in place of its text (or its
    // icon, for a BusyButton); the close button stays.
    void setBusy(QPushButton* button, bool busy);
    bool isBusy() const { return m_busy; }

    // The save-then-close of a form: `button` spins and the footer waits while `work` runs on the
    // database lane; then the dialog closes (accept) and `onSaved` runs, with work's result when
    // it takes one; or the error box shows the failure (after `errorPrefix`) and the footer comes
    // back. `work` copies what it needs, as every background work does.
    template <class Work, class OnSaved = std::function<void()>>
    void submit(QPushButton* button, Work work, OnSaved onSaved = {}, const QString& errorPrefix = {})
    {
        setBusy(button, true);
        showError(QString());
        async::run(Lane::Database, this, std::move(work),
            [this, button, onSaved = std::move(onSaved)](auto&&... result) {
                // accept() may delete this dialog (WA_DeleteOnClose): keep what runs after it.
                const OnSaved saved = onSaved;
                setBusy(button, false);
                accept();
                if constexpr (std::is_constructible_v<bool, const OnSaved&>) {
                    if (!saved)
                        return;
                }
                if constexpr (std::is_invocable_v<const OnSaved&, decltype(result)...>)
                    saved(result...);
                else
                    saved();
            },
            [this, button, errorPrefix](const QString& message) {
                setBusy(button, false);
                showError(errorPrefix + message);
            });
    }

    // The frame sizes itself to the window: at most `maxWidth` wide, insetFor() from its sides.
    void setWidthLimit(int maxWidth);
    // The largest height: a share of the window's height, capped at `maxHeight` when given.
    void setHeightLimit(qreal windowShare, int maxHeight = 0);
    // After the body changed (a field or an error appeared): grow or shrink to it, within the
    // limits. Runs by itself when the body's layout changes on a frame with a width limit;
    // a frame without one simply takes its size hint.
    void refit();

    // Shows the dialog over its window without blocking it the system's way: the dimmed
    // backdrop takes every tap on the window, and a tap there rejects the dialog.
    void openClosingOnOutsideTap();
    bool closesOnOutsideTap() const { return m_outsideTapCloses; }
    // The dim layer over the main window while the dialog is shown ("dialogBackdrop"); null
    // without a parent or while hidden.
    QWidget* backdrop() const { return m_backdrop; }

    // 40 on windows at least 600 wide, 16 on narrower ones.
    static int insetFor(int windowWidth);
    // The area a dialog opened over `parent` measures itself against: the main window's, also
    // from a dialog's dialog; the screen's without a parent.
    static QRect windowArea(const QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(const Header& header, const Spacing& spacing);
    void fitToWindow();
    void growToBody();
    void dropBackdrop();

    QPointer<QWidget> m_backdrop;
    QWidget* m_edge = nullptr;
    bool m_outsideTapCloses = false;
    int m_maxWidth = 0;
    qreal m_heightShare = 0.9;
    int m_maxHeight = 0;
    bool m_busy = false;
    bool m_refitQueued = false;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QVBoxLayout* m_titles = nullptr;
    QPushButton* m_close = nullptr;
    ErrorBox* m_error = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_footerBox = nullptr;
    QHBoxLayout* m_footer = nullptr;
};

} // namespace tavrin
