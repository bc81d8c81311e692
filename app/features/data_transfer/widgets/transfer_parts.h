#pragma once

#include "core/platform/async.h"
#include "features/data_transfer/models/merge_import_result.h"
#include "features/data_transfer/models/transfer_scope.h"
#include "features/data_transfer/widgets/task_progress_strip.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavrin {

class LocalTransferClient;
class TransferScopeBar;

// What the cards and tabs of the data transfer page share: the scope chosen in its bar, its
// progress strip, its messages, and whether it is still open. Once closed, answers that arrive
// late are dropped and no message is shown.
class TransferPage : public QObject {
    Q_OBJECT
public:
    TransferPage(const TransferScopeBar* scope, TaskProgressStrip* progress, QWidget* page);

    TransferScope scope() const;
    bool includeSettings() const;
    bool alive() const { return !m_closed; }
    // Marks the page closed and tells the cards (closing()) so they end what they hold open.
    void close();

    void showError(const QString& prefix, const QString& message) const;
    void showInfo(const QString& text) const;

    // Runs `work(TaskControl&)` on the database lane as the task the strip shows under `text`,
    // with its progress and Cancel there, and the strip cleared when it ends. Then `done(result)`
    // or `failed(error, cancelled)`, only while `receiver` lives.
    template <class Work, class Done, class Failed>
    void runTask(QObject* receiver, const QString& text, Work work, Done done, Failed failed);

Q_SIGNALS:
    void closing();

private:
    QPointer<const TransferScopeBar> m_scope;
    TaskProgressStrip* m_progress;
    QPointer<QWidget> m_page;
    bool m_closed = false;
};

template <class Work, class Done, class Failed>
void TransferPage::runTask(QObject* receiver, const QString& text, Work work, Done done, Failed failed)
{
    using Result = std::invoke_result_t<Work&, TaskControl&>;
    const TaskProgressStrip::Ticket ticket = m_progress->begin(text);
    const QPointer<TaskProgressStrip> strip(m_progress);
    const int id = ticket.id;
    const CancelToken token = ticket.token;
    async::task(Lane::Database, receiver, token, std::move(work),
        [strip, id](qint64 reached, qint64 total) {
            if (strip)
                strip->setProgress(id, reached, total);
        },
        [strip, id, done = std::move(done)](Result result) {
            if (strip)
                strip->end(id);
            done(std::move(result));
        },
        [strip, id, token, failed = std::move(failed)](const QString& error) {
            if (strip)
                strip->end(id);
            failed(error, token.isCancelled());
        });
}

// Small pieces the data transfer page is built from, shared by its cards and tabs.
namespace transfer_parts {

// Buttons, boxes and tabs read "&" as a shortcut marker; the texts mean the character.
QString literal(const QString& text);
// A label showing `text` as plain text, never as markup.
QLabel* plain(const QString& text, QWidget* parent, const QString& objectName = {});
// A fresh file name in the temporary folder for a bundle made for `purpose`.
QString tempBundlePath(const QString& purpose);
LocalTransferClient& sharedClient();
// Merges the bundle at `path` and writes its row in the activity log: database-lane work.
MergeImportResult mergeBundleFile(const QString& path, bool settings, TaskControl& control);
// `content` in a frameless vertical scroll area.
QWidget* scrolling(QWidget* content, QWidget* parent);
// A tab's page: the vertical layout its cards go in, with the tabs' margins.
QVBoxLayout* tabLayout(QWidget* page);

// A card of the page: a bold title and a note above what the card adds to body().
class Card : public QFrame {
public:
    Card(const QString& title, const QString& note, QWidget* parent, const QString& objectName);
    QVBoxLayout* body() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

// Lays its two cards side by side from a width on, stacked (first on top) below it.
class CardsRow : public QWidget {
public:
    CardsRow(int breakpoint, QWidget* parent);
    void add(QWidget* card);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_breakpoint;
    QBoxLayout* m_layout;
};

} // namespace transfer_parts

} // namespace tavrin
