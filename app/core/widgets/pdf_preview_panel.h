#pragma once

#include "core/platform/plugins.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tavrin {

// Shows the pages of a PDF produced on demand, with Print and Share actions.
// The producer runs on the background worker; its error replaces the pages.
class PdfPreviewPanel : public QWidget {
    Q_OBJECT
public:
    using Producer = std::function<QByteArray(const PageFormat& format)>;
    // Work done and the whole work of a long build, reported from the worker.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // A producer that reports its progress; the panel shows it while it waits.
    using ProgressProducer = std::function<QByteArray(const PageFormat& format, const Progress& progress)>;

    PdfPreviewPanel(Producer producer, const PageFormat& initialFormat, const QString& fileName,
                    std::optional<int> maxPageWidth = std::nullopt, QWidget* parent = nullptr);
    PdfPreviewPanel(ProgressProducer producer, const PageFormat& initialFormat, const QString& fileName,
                    std::optional<int> maxPageWidth = std::nullopt, QWidget* parent = nullptr);
    ~PdfPreviewPanel() override;

    // Runs the producer again (for example after the caller's options changed).
    void refresh();
    void setPageFormat(const PageFormat& format);
    void setProducer(Producer producer);

    const PageFormat& pageFormat() const { return m_format; }
    const QString& fileName() const { return m_fileName; }
    bool isBusy() const { return m_busy; }
    const QByteArray& bytes() const { return m_bytes; }
    const QString& errorText() const { return m_error; }
    int pageCount() const { return m_pageImages.size(); }
    // Rendered pages at screen size (logical pixels).
    const QList<QImage>& pageImages() const { return m_pageImages; }

public Q_SLOTS:
    void print();
    void share();

Q_SIGNALS:
    void rendered();                 // pages or error shown
    void printFinished(bool printed, const QString& error);
    void shared(const QString& path); // empty when cancelled

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showBytes(const QByteArray& bytes);
    void showError(const QString& error);
    void rebuildPages();
    void setBusy(bool busy);

    void showProgress();

    ProgressProducer m_producer;
    // Written by the build on the worker, read by a timer here: nothing is posted across.
    struct BuildProgress {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };
    std::shared_ptr<BuildProgress> m_progress;
    QTimer* m_progressTimer = nullptr;
    PageFormat m_format;
    QString m_fileName;
    std::optional<int> m_maxPageWidth;
    QByteArray m_bytes;
    QString m_error;
    QList<QImage> m_pageImages;
    bool m_busy = false;
    int m_generation = 0;
    int m_renderedWidth = -1;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_pagesHost = nullptr;
    QVBoxLayout* m_pagesLayout = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_shareButton = nullptr;
};

} // namespace tavrin
