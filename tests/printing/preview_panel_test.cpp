/*
 * Shows a real PdfPreviewPanel around PDFs made in memory and checks its pages, images and errors
 * once its work settles. A producer lambda supplies the document bytes, and open() builds the
 * panel around it. Results arrive later than the call that asks for them, so the tests poll with
 * waitUntil before they read the panel. The fixture holds one panel at a time and removes it
 * before draining leftover work.
 */
#include "support/document_text.h"

#include "core/errors.h"
#include "core/pdf/page_formats.h"
#include "core/platform/async.h"
#include "core/widgets/pdf_preview_panel.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace tavrin;
using tavrin::test::waitUntil;

namespace {

// An A4 document of `pages` pages, each with its number written large.
QByteArray numberedPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one device unit is one point, so the text rectangle below is 500 by 200 points.
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page open, so only later pages need a break: 40 pages
        // take 39 newPage() calls.
        if (i > 0)
            writer.newPage();
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 48));
        p.drawText(QRect(0, 0, 500, 200), Qt::AlignCenter, QString::number(i + 1));
    }
    // Ending the painter makes the writer finish the file, so the bytes are complete only after
    // this.
    p.end();
    return bytes;
}

class PreviewPanelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The panel goes first, then the background work is waited for, then queued events run, so
        // that nothing left from this test spills into the next.
        delete panel;
        async::waitForIdle();
        QCoreApplication::processEvents();
    }

    PdfPreviewPanel* open(PdfPreviewPanel::Producer producer)
    {
        // The previous pointer is overwritten, not deleted: a test that opens a second panel must
        // delete the first itself.
        panel = new PdfPreviewPanel(std::move(producer), page_formats::previewA4(),
                                    QStringLiteral("Doc.pdf"));
        panel->resize(700, 600);
        panel->show();
        return panel;
    }

    PdfPreviewPanel* panel = nullptr;
};

} // namespace

TEST_F(PreviewPanelTest, RendersThePagesInViewOffTheInterfaceThread)
{
    const QByteArray pdf = numberedPdf(40);
    // Written on the producer's thread and read on the test's, hence atomic; shared ownership
    // keeps it alive for as long as the producer lambda exists.
    auto producerThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    open([pdf, producerThread](const PageFormat&) {
        producerThread->store(QThread::currentThread());
        return pdf;
    });
    int renders = 0;
    QObject::connect(panel, &PdfPreviewPanel::rendered, panel, [&renders] { ++renders; });
    // The count rules out the idle moment before the first rendering, when isRendering() alone
    // could not tell "done" from "not begun".
    ASSERT_TRUE(waitUntil([&] { return renders > 0 && !panel->isRendering(); }));
    EXPECT_NE(producerThread->load(), QThread::currentThread());
    EXPECT_EQ(panel->pageCount(), 40);
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(panel->bytes(), pdf);

    // The first page is in view and rendered at the view's width; the last is not rendered.
    const QImage first = panel->pageImage(0);
    ASSERT_FALSE(first.isNull());
    // The rectangle is in logical pixels and the image in device pixels: at a ratio of 2, a 600
    // wide page needs a 1200 wide image.
    EXPECT_EQ(first.size(), panel->pageRect(0).size() * panel->devicePixelRatioF());
    EXPECT_TRUE(panel->pageImage(39).isNull());
    // White paper, with the page's ink on it.
    EXPECT_EQ(first.pixelColor(first.width() - 2, first.height() - 2), QColor(Qt::white));

    // Scrolling to the end renders the last page.
    auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("pdfPagesScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return !panel->pageImage(39).isNull(); }));
}

TEST_F(PreviewPanelTest, WidthChangesRenderOnceTheResizingPauses)
{
    open([pdf = numberedPdf(6)](const PageFormat&) { return pdf; });
    ASSERT_TRUE(waitUntil([&] { return panel->pageCount() == 6 && !panel->pageImage(0).isNull(); }));
    const int before = panel->pageRect(0).width();

    // A drag: many widths in a row, each shorter than the settle time apart.
    for (int w = 690; w >= 500; w -= 10) {
        // Events run after each of the 20 resizes, so an unchanged page width means the layout was
        // held back, not that the resize was still undelivered.
        panel->resize(w, 600);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->pageRect(0).width(), before) << w; // laid out once, after the drag
    }
    ASSERT_TRUE(waitUntil([&] { return panel->pageRect(0).width() < before; }));
    // The new layout and its image need not arrive together, so each is awaited on its own.
    ASSERT_TRUE(waitUntil([&] { return !panel->pageImage(0).isNull(); }));
    EXPECT_EQ(panel->pageImage(0).width(),
              qRound(panel->pageRect(0).width() * panel->devicePixelRatioF()));
}

TEST_F(PreviewPanelTest, ProducerErrorReplacesThePages)
{
    open([](const PageFormat&) -> QByteArray { throw AppError(QStringLiteral("No sales in this period")); });
    ASSERT_TRUE(waitUntil([&] { return !panel->errorText().isEmpty(); }));
    EXPECT_EQ(panel->errorText(), QStringLiteral("No sales in this period"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("pdfStatusLabel"))->text(),
              QStringLiteral("No sales in this period"));
    EXPECT_EQ(panel->pageCount(), 0);

    delete panel;
    // This producer succeeds but its bytes cannot be read as a PDF, so the panel shows a general
    // message in place of an error's own text.
    open([](const PageFormat&) { return QByteArray("not a pdf"); });
    ASSERT_TRUE(waitUntil([&] { return !panel->errorText().isEmpty(); }));
    EXPECT_EQ(panel->errorText(), QStringLiteral("The document could not be shown"));
}
