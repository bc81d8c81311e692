#pragma once

#include "core/platform/async.h"
#include "core/platform/plugins.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSizeF>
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

class PdfPagesView;

// Shows the pages of a PDF produced on demand, with Print and Share actions.
// The producer runs on the files lane; its error replaces the pages. Pages are rendered on the
// files lane too, only those in or near view and those in view first; a long document is never
// rendered whole. A width change re-renders once the resizing pauses (meanwhile the old
// pictures are stretched), and scrolling renders what comes into view.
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

    // A long document of equal pages shown page by page: the pages in view are laid out and
    // rendered first, each alone; the whole document is built (with progress and a cancel) only
    // to print or share it. Every function runs on the files lane.
    struct PagedDocument {
        std::function<int()> pageCount;
        QSizeF pageSize; // points, every page
        std::function<QByteArray(int page)> page; // that page alone as a one-page PDF
        ProgressProducer whole;                   // its progress may throw to stop the build
    };
    void showPaged(PagedDocument document);
    bool isPaged() const { return bool(m_paged.page); }
    // True while the whole of a paged document is built for printing or sharing.
    bool isBuildingWhole() const { return m_wholeToken.has_value(); }
    void cancelWholeBuild();

    // Runs the producer again (for example after the caller's options changed).
    void refresh();
    void setPageFormat(const PageFormat& format);
    void setProducer(Producer producer);

    const PageFormat& pageFormat() const { return m_format; }
    const QString& fileName() const { return m_fileName; }
    bool isBusy() const { return m_busy; }
    const QByteArray& bytes() const { return m_bytes; }
    const QString& errorText() const { return m_error; }
    int pageCount() const { return m_pageSizes.size(); }
    // Where page `index` sits in the scrolled view, in logical pixels.
    QRect pageRect(int index) const { return m_pageRects.value(index); }
    // Page `index` rendered for the current width, or a null image (not rendered yet, or out
    // of view).
    QImage pageImage(int index) const;
    // True while pages in view are being rendered.
    bool isRendering() const { return m_rendering; }

    // Quiet time after the last width change (or scroll) before pages are rendered again.
    static constexpr int kResizeSettleMs = 150;
    static constexpr int kScrollSettleMs = 40;
    // Pages rendered beyond the ones in view, on each side.
    static constexpr int kPagesAround = 2;

public Q_SLOTS:
    void print();
    void share();

Q_SIGNALS:
    void rendered();                 // the pages in view (or the error) shown for this width
    void printFinished(bool printed, const QString& error);
    void shared(const QString& path); // empty when cancelled

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PdfPagesView;
    struct Picture {
        QImage image; // device pixels, white paper
        int width = 0; // the layout width it was rendered for
    };

    void showBytes(const QByteArray& bytes, const QList<QSizeF>& pageSizes);
    void showError(const QString& error);
    void clearPages();
    // Places the pages for the current width, then renders those in view.
    void layoutPages();
    // Renders the pages in or near view that lack a picture for this width; in view first.
    void renderVisible();
    QList<int> wantedPages() const;
    int viewportWidth() const;
    void setBusy(bool busy);

    void showProgress();
    // The panel waits for a document: no pages, no actions, "Generating document...".
    void showGenerating();
    // The bytes of the whole document, built first for a paged one; then `use` runs with them.
    void withWholeDocument(std::function<void(const QByteArray&)> use);
    void printBytes(const QByteArray& bytes);
    void shareBytes(const QByteArray& bytes);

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
    QList<QSizeF> m_pageSizes; // points
    QList<QRect> m_pageRects;  // logical pixels in the view
    QHash<int, Picture> m_pictures;
    bool m_busy = false;
    bool m_rendering = false;
    int m_generation = 0;
    int m_renderPass = 0;
    int m_layoutWidth = -1;
    CancelToken m_renderToken;
    QTimer* m_resizeTimer = nullptr;
    QTimer* m_scrollTimer = nullptr;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_pagesHost = nullptr;
    QVBoxLayout* m_pagesLayout = nullptr;
    PdfPagesView* m_pagesView = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_shareButton = nullptr;
    QLabel* m_wholeStatus = nullptr;
    QPushButton* m_cancelWhole = nullptr;
    PagedDocument m_paged;
    std::optional<CancelToken> m_wholeToken;
};

} // namespace tavrin
