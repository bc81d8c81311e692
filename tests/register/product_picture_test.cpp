/*
 * Checks how a product's picture and its QR code appear on screen. The picture tests write small
 * files into the test home, build a widget on a path and let the shared picture cache go idle
 * before they ask what the widget shows or grab its pixels. That cache is one instance for the
 * whole process, so the tests use different file names. The QR tests render a code and read it
 * back with the decoder, then open the dialog over a parent window and close it with its button.
 */
#include "core/qr/qr_decoder.h"
#include "core/widgets/product_image_cache.h"
#include "core/widgets/product_image_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/products/widgets/product_qr_dialog.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(testHome()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The image format follows from the suffix in the name, since save is given none. A name that was
// used before is overwritten, which the re-check test relies on.
QString writePicture(const QString& name, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(testHome()).filePath(name);
    image.save(path);
    return path;
}

// Waits until the cache has an answer for the widget's path; returns what it shows.
bool settledShowsPicture(ProductImageWidget& w)
{
    // Two rounds are needed: asking the widget may itself queue a check, so an answer taken after
    // the first wait could still be the old one.
    ProductImageCache::instance().waitForIdle();
    w.showsPicture(); // may queue a re-check
    ProductImageCache::instance().waitForIdle();
    return w.showsPicture();
}

// Grabbing renders the widget into a pixmap, so it need not be shown first. The centre is taken
// from the shot's own size and so stays right when the screen scale makes the shot larger than the
// widget.
QRgb centrePixel(QWidget& w)
{
    const QImage shot = w.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

} // namespace

TEST(ProductImage, PictureOrPlaceholder)
{
    const QIcon fallback;
    const QString red = writePicture("red.png", Qt::red);
    const QString notImage = writeFile("notes.png", "this is not a picture");
    const struct {
        std::optional<QString> path;
        bool picture;
    } cases[] = {
        {std::nullopt, false},
        {QStringLiteral("   "), false},
        {QStringLiteral("  ") + red + QStringLiteral(" "), true}, // trimmed
        {notImage, false},
        {QDir(testHome()).filePath("missing.png"), false},
        {QStringLiteral("assets/images/logo.png"), true}, // packaged with the application
    };
    for (const auto& c : cases) {
        ProductImageWidget w(c.path, 48, 10, fallback);
        EXPECT_EQ(settledShowsPicture(w), c.picture) << c.path.value_or("<none>").toStdString();
        EXPECT_EQ(w.size(), QSize(48, 48));
    }
    // The loop above only asks the widget what it shows; here the painted colour has to agree.
    ProductImageWidget w(red, 48, 10, fallback);
    ASSERT_TRUE(settledShowsPicture(w));
    EXPECT_EQ(QColor(centrePixel(w)), QColor(Qt::red));
}

TEST(ProductImage, DeletedFileFallsBackToThePlaceholder)
{
    const QString path = writePicture("gone.png", Qt::green);
    {
        // The block destroys this widget before the file is removed, so the second widget cannot
        // take the green picture over from it.
        ProductImageWidget w(path, 48, 10, QIcon());
        ASSERT_TRUE(settledShowsPicture(w));
    }
    ASSERT_TRUE(QFile::remove(path));
    ProductImageWidget w(path, 48, 10, QIcon()); // a new widget looks at the file again
    EXPECT_FALSE(settledShowsPicture(w));
    EXPECT_NE(QColor(centrePixel(w)), QColor(Qt::green));
}

TEST(ProductImage, RecheckDecodesOnlyFilesThatChanged)
{
    const QString path = writePicture("recheck.png", Qt::blue);
    ProductImageWidget w(path, 48, 10, QIcon());
    ASSERT_TRUE(settledShowsPicture(w));
    int decoded = 0;
    // The count starts after the first picture has settled, so that decode is not in it. The
    // counter object is the context of the connection: declared after the integer, it is destroyed
    // first and ends the connection before the captured integer goes away, while the cache lives
    // on.
    QObject counter;
    QObject::connect(&ProductImageCache::instance(), &ProductImageCache::pictureReady, &counter,
                     [&](const QString& p) { decoded += p == path ? 1 : 0; });

    // Unchanged on disk: the re-check keeps the picture without decoding it again.
    ProductImageCache::instance().refresh();
    EXPECT_TRUE(settledShowsPicture(w));
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(QColor(centrePixel(w)), QColor(Qt::blue));

    // Replaced (a solid picture of the same size may well have the same byte count, so the
    // time stamp moves on explicitly): the new picture is decoded and shown.
    writePicture("recheck.png", Qt::yellow);
    // Qt sets file times on an open file only. Five seconds ahead of now is later than the first
    // write even where the file system keeps coarse time stamps.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    ProductImageCache::instance().refresh();
    EXPECT_TRUE(settledShowsPicture(w));
    // Exactly one decode, although settling asks the widget twice.
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(QColor(centrePixel(w)), QColor(Qt::yellow));
}

TEST(ProductQr, EncodesTheCodeExactlyAsStored)
{
    // The samples have lower case, inner blanks and a blank at either end, so trimming or a change
    // of case on the way shows up in the last comparison.
    for (const QString& code : {QStringLiteral("PRD-1001"), QStringLiteral("ice tubig 5kg"),
                               QStringLiteral(" Lower-Case x ")}) {
        const QImage qr = ProductQrDialog::renderQr(code);
        ASSERT_EQ(qr.size(), QSize(200, 200));
        // The quiet zone is white; a finder pattern starts right after it, in dark blue.
        EXPECT_EQ(QColor(qr.pixel(5, 5)), QColor(Qt::white));
        const QColor finder = qr.pixel(12, 12);
        // Dark blue is tested as a margin: blue must exceed red by more than 60, so black or grey,
        // where the two are equal, fails.
        EXPECT_GT(finder.blue(), finder.red() + 60) << code.toStdString();
        const auto decoded = QrDecoder::decodePicture(qr);
        ASSERT_TRUE(decoded.has_value()) << code.toStdString();
        EXPECT_EQ(*decoded, code);
    }
}

TEST(ProductQr, DialogShowsTheProductAndAnnouncesOnClose)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    Product p;
    p.code = QStringLiteral("SNK-001");
    p.name = QStringLiteral("Piattos Cheese");
    p.sellingPrice = 18.5;
    // On the heap because WA_DeleteOnClose makes Qt delete the dialog after it closes; one on the
    // stack would be destroyed twice. The guarded pointer turns null at that moment.
    auto* dialog = new ProductQrDialog(p, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ProductQrDialog> guard(dialog);
    dialog->open();
    EXPECT_EQ(dialog->findChild<QLabel*>("qrTitle")->text(), "Product QR Code");
    EXPECT_EQ(dialog->findChild<QLabel*>("qrProductName")->text(), "Piattos Cheese");
    EXPECT_EQ(dialog->findChild<QLabel*>("qrProductCode")->text(), "SNK-001");
    EXPECT_EQ(dialog->findChild<QLabel*>("qrSellingPrice")->text(), "Selling Price: PHP 18.50");
    EXPECT_LE(dialog->width(), 380);
    ASSERT_FALSE(dialog->qrImage().isNull());
    QTest::mouseClick(dialog->findChild<QPushButton*>("qrCloseButton"), Qt::LeftButton);
    // Looked up right after the click without waiting, so the message has to be there by the time
    // the click returns.
    auto* snack = window.findChild<SnackBar*>();
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->text(), "QR label for SNK-001 ready to scan/print!");
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
}
