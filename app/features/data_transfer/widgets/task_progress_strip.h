#pragma once

#include "core/platform/async.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrin {

// A bar on the transfer page while an export or merge runs: what it does, how far, and Cancel.
// It follows the task begun last; an earlier one still running ends unseen.
class TaskProgressStrip : public QFrame {
    Q_OBJECT
public:
    static inline const QString kCancelling = QStringLiteral("Cancelling...");

    explicit TaskProgressStrip(QWidget* parent = nullptr);

    struct Ticket {
        int id = 0;
        CancelToken token;
    };
    // Shows `text` at nothing done; Cancel sets the ticket's token.
    Ticket begin(const QString& text);
    // Progress of the ticket's task, when it is the one shown.
    void setProgress(int id, qint64 done, qint64 total);
    // Hides the strip when the ticket's task is the one shown.
    void end(int id);
    bool isShowing(int id) const { return isVisibleTo(parentWidget()) && id == m_current; }

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    CancelToken m_token;
    int m_current = 0;
    int m_lastId = 0;
};

} // namespace tavrin
