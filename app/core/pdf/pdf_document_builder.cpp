/*
 * Collects fixed pages and flows as parts, then turns them into PDF bytes in save(). Until then a
 * flow is only a list of blocks: save() repeatedly asks nextFlowPage() for one page's worth,
 * paints it and goes on with what is left. The content of a roll page is measured as soon as it is
 * added, because the page height depends on it. A successful save() empties the list of parts but
 * keeps the page layouts for pages().
 */
#include "pdf_document_builder.h"

#include "core/errors.h"
#include "core/texts.h"

#include "core/pdf/pdf_paint_engine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrin::pdf {

namespace {
// Forgives rounding when heights are added up, so a block that exactly fills the page still fits.
constexpr qreal kEpsilon = 0.01;

QSizeF contentSize(const PageFormat& f, qreal pageHeight)
{
    return QSizeF(f.sizePt.width() - f.marginsPt.left() - f.marginsPt.right(),
                  pageHeight - f.marginsPt.top() - f.marginsPt.bottom());
}
} // namespace

void PdfDocumentBuilder::addPage(const PageFormat& format, ElementPtr content)
{
    // The page's own size is kept apart from the format's, whose height is 0 for a roll.
    PlannedPage page{format, format.sizePt, {content}};
    if (format.roll) {
        const qreal w = contentSize(format, 0).width();
        const qreal h = content->measure(w);
        // On the 80 mm roll, content 200 points high gives a page of about 222.68 points, with
        // 11.34 of margin at each end.
        page.size.setHeight(h + format.marginsPt.top() + format.marginsPt.bottom());
    }
    m_parts.append(Part{page, false});
}

void PdfDocumentBuilder::addFlow(const PageFormat& format, QList<ElementPtr> blocks)
{
    m_parts.append(Part{PlannedPage{format, format.sizePt, std::move(blocks)}, true});
}

// Fills one page from the front of `blocks` and leaves the remainder there for the next call. It
// must take at least one block from a list that is not empty, or the loop in save() would not end.
PdfDocumentBuilder::PlannedPage PdfDocumentBuilder::nextFlowPage(const PageFormat& format,
                                                                 QList<ElementPtr>& blocks)
{
    const QSizeF area = contentSize(format, format.sizePt.height());
    PlannedPage page{format, format.sizePt, {}};
    qreal used = 0;
    while (!blocks.isEmpty()) {
        ElementPtr block = blocks.takeFirst();
        ElementPtr head, rest;
        if (block->canSplit()) {
            // Split rather than measured whole: only the rows this page reaches are measured.
            std::tie(head, rest) = block->split(area.width(), area.height() - used);
            // A head without a rest means the whole block fits, so the page may take more. It is
            // measured here because split() does not return a height.
            if (head && !rest) {
                page.blocks.append(head);
                used += head->measure(area.width());
                continue;
            }
        } else {
            const qreal h = block->measure(area.width());
            if (used + h <= area.height() + kEpsilon) {
                page.blocks.append(block);
                used += h;
                continue;
            }
        }
        // Only part of the block fits, so the page is full and the rest opens the next one.
        if (head) {
            page.blocks.append(head);
            if (rest)
                blocks.prepend(rest);
            return page;
        }
        // Nothing is on the page yet, so a fresh page would offer no more room. Putting the block
        // back would repeat this forever.
        if (used <= kEpsilon) {
            // Taller than a page and cannot split: it is cut at the page's end.
            page.blocks.append(block);
            return page;
        }
        if (!dynamic_cast<Spacer*>(block.get()))
            blocks.prepend(block); // a space at a page break is dropped
        return page;
    }
    return page;
}

QByteArray PdfDocumentBuilder::save()
{
    if (m_parts.isEmpty())
        throw AppError(QStringLiteral("The document has no pages"));
    qint64 total = 0;
    // The whole work is counted before any painting, while the flows still hold their blocks.
    for (const Part& part : std::as_const(m_parts))
        for (const ElementPtr& block : part.page.blocks)
            total += block->workUnits();
    qint64 done = 0;
    if (m_progress)
        m_progress(done, total);

    m_layouts.clear();
    PdfPaintDevice device(kDeviceDpi);
    device.setCreator(CommonTexts::kProductName);
    device.setPageSize(m_parts.first().page.size);
    QPainter painter;
    bool started = false;
    auto write = [&](const PlannedPage& page) {
        // Starting the painter opens the first page, which is why its size is set beforehand. For
        // later pages the new size has to be set before newPage().
        if (!started) {
            if (!painter.begin(&device))
                throw AppError(QStringLiteral("The PDF document could not be created"));
            started = true;
        } else {
            device.setPageSize(page.size);
            device.newPage();
        }
        const QMarginsF& m = page.format.marginsPt;
        const QRectF content(m.left(), m.top(), page.size.width() - m.left() - m.right(),
                             page.size.height() - m.top() - m.bottom());
        painter.save();
        // From here on everything is in points, the clip included. The restore below brings back
        // the unscaled state for the next page.
        painter.scale(kDeviceScale, kDeviceScale);
        painter.setClipRect(content);
        qreal y = content.top();
        for (const ElementPtr& block : page.blocks) {
            const qreal h = block->measure(content.width());
            block->paint(painter, QRectF(content.left(), y, content.width(), h));
            y += h;
            done += block->workUnits();
        }
        painter.restore();
        // The last value is the height the blocks took, which can exceed the content area when a
        // block was cut.
        m_layouts.append(PageLayout{page.size, content, y - content.top()});
        // Split blocks can add up to more than was counted at first, since each half of a column
        // reports at least one unit, so the figure is capped.
        if (m_progress)
            m_progress(std::min(done, total), total);
    };
    for (Part& part : m_parts) {
        if (!part.flow) {
            write(part.page);
            continue;
        }
        // Each page is written as soon as it is planned, then its layouts are let go.
        QList<ElementPtr> blocks = std::move(part.page.blocks);
        part.page.blocks.clear();
        // The body runs at least once, so a flow without blocks still gives an empty page.
        do {
            write(nextFlowPage(part.page.format, blocks));
        } while (!blocks.isEmpty());
    }
    // The document has to be finished before its bytes are read.
    painter.end();
    QByteArray bytes = device.data();
    if (bytes.isEmpty())
        throw AppError(QStringLiteral("The PDF document could not be created"));
    // Another save() needs new parts first; without them it throws.
    m_parts.clear();
    // The running count can end below the total, for instance where a space was dropped, so
    // completion is reported explicitly.
    if (m_progress)
        m_progress(total, total);
    return bytes;
}

} // namespace tavrin::pdf
