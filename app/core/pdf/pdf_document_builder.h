#pragma once

#include "core/pdf/pdf_elements.h"
#include "core/platform/plugins.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace tavrin::pdf {

// Builds a PDF in memory from pages of elements. Roll formats give one page exactly as tall
// as its content; fixed pages clip what does not fit; flows break over as many pages as needed.
// Flows are laid out while they are written, page by page, so each table row is measured once
// and only the page being written holds its text layouts.
class PdfDocumentBuilder {
public:
    // The laid out numbers of one page, in points.
    struct PageLayout {
        QSizeF size;
        QRectF contentRect;
        qreal contentHeight = 0;   // measured height of what the page holds
    };
    // Work done and the whole work (table rows and other blocks), reported as pages are written.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // One page; for a roll format its height follows the content.
    void addPage(const PageFormat& format, ElementPtr content);
    // Blocks laid out one under the other over pages of the format, breaking automatically;
    // blocks that can split (tables, columns) continue on the next page.
    void addFlow(const PageFormat& format, QList<ElementPtr> blocks);
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    QByteArray save();
    // Available after save().
    const QList<PageLayout>& pages() const { return m_layouts; }

private:
    struct PlannedPage {
        PageFormat format;
        QSizeF size;
        QList<ElementPtr> blocks; // stacked from the content top
    };
    // A fixed page, or a flow when `flow` is set (its pages are planned while writing).
    struct Part {
        PlannedPage page;
        bool flow = false;
    };
    // Takes the blocks that fit on one page off the front of `blocks`.
    static PlannedPage nextFlowPage(const PageFormat& format, QList<ElementPtr>& blocks);

    QList<Part> m_parts;
    QList<PageLayout> m_layouts;
    Progress m_progress;
};

} // namespace tavrin::pdf
