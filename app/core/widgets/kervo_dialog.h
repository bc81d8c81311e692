#pragma once

#include "core/theme/kervo_icons.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace tavrin {

class ErrorBox;

// The frame of every modal dialog: a header (icon tile, title, optional subtitle, close
// button), the error box, a scrolling body and a footer for the buttons, all in the dialog
// look of the theme. A dialog fills body() and footer() and calls showError():
//
//     KervoDialog dialog(KervoIcon::Print, kTitle, parent);
//     dialog.body()->addWidget(...);
//     dialog.footer()->addWidget(new BusyButton(KervoIcon::Print, kPrint));
//
// Dialogs with pages of their own (loading, form, summary) build them with the same pieces:
// header() makes the header row, DialogParts the boxes and labels. In-window sheets are
// ModalOverlay, not dialogs.
class KervoDialog : public QDialog {
    Q_OBJECT
public:
    struct Header {
        KervoIcon icon;
        QRgb iconColor;
        QRgb tileColor;
        QString title;
        QString subtitle; // empty: none
        bool closable = true;
    };

    explicit KervoDialog(QWidget* parent = nullptr);
    KervoDialog(const Header& header, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QHBoxLayout* footer() const { return m_footer; }
    ErrorBox* errorBox() const { return m_error; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

    // Shows the message in the error box; empty hides it.
    void showError(const QString& message);
    QString errorMessage() const;

    // A header row on its own (objectNames "titleLabel", "subtitleLabel", "closeButton"), for
    // dialogs that lay out their pages themselves; the close button rejects `dialog`.
    static QHBoxLayout* header(const Header& header, QDialog* dialog, QWidget* parent,
                               QLabel** title = nullptr, QLabel** subtitle = nullptr);

private:
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_footer = nullptr;
    ErrorBox* m_error = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace tavrin
