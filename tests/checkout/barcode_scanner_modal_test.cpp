/*
 * Drives the scanner dialog with a fake camera and simulated key presses, against a fresh database
 * that holds one product, PRD-1001. A test registers the camera as a plugin before it opens the
 * dialog, because opening starts the activation. Opening the camera, decoding stills and looking
 * codes up finish later, so the tests poll the dialog's state instead of reading it at once.
 * Products that the dialog reports land in `found`, while the camera's shared stats count opens,
 * live sessions and pictures, which shows whether the camera was really let go.
 */
#include "support/fake_camera.h"
#include "support/test_env.h"

#include "core/platform/async.h"
#include "core/qr/qr_encoder.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/widgets/barcode_scanner_modal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::waitUntil;

namespace {

class ScannerModalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::freshDatabase();
        Product p;
        p.code = QStringLiteral("PRD-1001");
        p.name = QStringLiteral("Rice Meal");
        p.sellingPrice = 100;
        ProductRepository().insertProduct(p);
    }
    void TearDown() override
    {
        // The dialog goes before the idle wait, so background work that is still running ends
        // without a live dialog. The event pass then delivers what that work posted, and the
        // plugins, with the fake camera among them, are cleared last. Deleting null is fine for a
        // test that never opened a dialog.
        delete modal;
        async::waitForIdle();
        QCoreApplication::processEvents();
        plugins().clear();
    }

    // Overwrites `modal` without deleting the old dialog, so a test that opens a second one must
    // delete the first itself.
    BarcodeScannerModal* open()
    {
        modal = new BarcodeScannerModal([this](const Product& p) { found.append(p); });
        modal->show();
        return modal;
    }

    QLineEdit* codeInput() { return modal->findChild<QLineEdit*>(QStringLiteral("codeInput")); }

    // A webcam-like frame: the product's QR code, mirrored, on a wide grey picture.
    static QString mirroredQrPicture(const QString& code)
    {
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(QColor(0xDD, 0xDD, 0xD8));
        QPainter painter(&frame);
        // The white square is centred: 460 + 360 + 460 = 1280 across and 180 + 360 + 180 = 720
        // down. A 300 pixel code at (490, 210) then keeps a 30 pixel white border on each side,
        // which a reader needs to tell the code from the grey.
        painter.fillRect(QRect(460, 180, 360, 360), Qt::white);
        painter.drawImage(QPoint(490, 210), QrEncoder::render(code, 300));
        // The painter has to finish with the image before it is mirrored and saved.
        painter.end();
        const QString path = test::testHome() + QStringLiteral("/qr_frame.png");
        frame.mirrored(true, false).save(path);
        return path;
    }

    BarcodeScannerModal* modal = nullptr;
    QList<Product> found;
};

TEST_F(ScannerModalTest, MirroredQrFromTheCameraAddsTheProductOnceAndCloses)
{
    auto camera = std::make_shared<test::FakeCamera>();
    camera->picture = mirroredQrPicture(QStringLiteral("PRD-1001"));
    plugins().setCamera(camera);

    open();
    EXPECT_TRUE(modal->isActivating());
    // The still has to be taken, decoded, matched and looked up before anything arrives here,
    // hence the long limit.
    ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }, 8000));
    EXPECT_EQ(found.first().code, QStringLiteral("PRD-1001"));
    EXPECT_TRUE(modal->isClosed());
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(modal->result(), QDialog::Accepted);

    // The camera is released and no later frame is taken or looked up.
    EXPECT_EQ(camera->stats->sessionsAlive, 0);
    // The count is frozen after the dialog closed. The 1300 ms that follow span more than two
    // half-second intervals, so a timer left running would show up as a higher count or a second
    // product.
    const int pictures = camera->stats->pictures;
    QTest::qWait(1300);
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(camera->stats->pictures, pictures);
    EXPECT_EQ(found.size(), 1);
}

TEST_F(ScannerModalTest, FramesAreTakenAtMostEveryHalfSecond)
{
    auto camera = std::make_shared<test::FakeCamera>();
    QImage blank(640, 360, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    camera->picture = test::testHome() + QStringLiteral("/blank.png");
    blank.save(camera->picture);
    plugins().setCamera(camera);

    open();
    ASSERT_TRUE(waitUntil([&] { return modal->isCameraReady(); }));
    QTest::qWait(1600);
    // At one still per 500 ms, 1600 ms give about three. The bounds of 2 and 4 leave room for
    // timer drift and for where the first still falls.
    EXPECT_GE(camera->stats->pictures, 2);
    EXPECT_LE(camera->stats->pictures, 4);
    EXPECT_TRUE(found.isEmpty());
    // Temporary pictures are deleted after decoding.
    ASSERT_TRUE(waitUntil([&] { return modal->framesProcessed() == camera->stats->pictures; }));
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("fake_frame_*")}).isEmpty());
}

TEST_F(ScannerModalTest, WithoutACameraTypingStillWorks)
{
    // A null camera stands for a machine without one: the dialog never enters the activating state
    // and shows its message straight away.
    plugins().setCamera(nullptr);
    open();
    EXPECT_FALSE(modal->isActivating());
    EXPECT_EQ(modal->cameraMessage(), QStringLiteral("No camera hardware detected on this machine."));
    EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("cameraMessage"))->text(),
              QStringLiteral("No camera hardware detected on this machine."));
    ASSERT_TRUE(waitUntil([&] { return codeInput()->hasFocus(); }));

    // A code that matches nothing: trimmed in the message, input emptied, focus kept.
    QTest::keyClicks(codeInput(), QStringLiteral("  NOPE-1  "));
    QTest::keyClick(codeInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !modal->errorMessage().isEmpty(); }));
    EXPECT_EQ(modal->errorMessage(), QStringLiteral("No product found with code \"NOPE-1\""));
    EXPECT_TRUE(codeInput()->text().isEmpty());
    EXPECT_TRUE(modal->isVisible());

    // A handheld scanner types the code and Enter.
    QTest::keyClicks(codeInput(), QStringLiteral(" PRD-1001 "));
    // The spaces around the code are dropped before the lookup, otherwise " PRD-1001 " would match
    // nothing.
    QTest::keyClick(codeInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }));
    EXPECT_EQ(found.size(), 1);
    EXPECT_FALSE(modal->isVisible());
}

TEST_F(ScannerModalTest, CameraFailuresLeaveManualEntry)
{
    auto camera = std::make_shared<test::FakeCamera>();
    camera->failWith = QStringLiteral("Device busy");
    plugins().setCamera(camera);
    open();
    ASSERT_TRUE(waitUntil([&] { return !modal->isActivating(); }));
    EXPECT_EQ(camera->stats->opens, 2); // high, then medium
    EXPECT_EQ(modal->cameraMessage(),
              QStringLiteral("Webcam feed unavailable: Device busy\n\nYou can use your handheld "
                             "USB/Bluetooth scanner or type the code below."));
    // The first dialog is deleted here because open() replaces the pointer. Until that call
    // `modal` dangles and must not be used.
    delete modal;

    // A failure text of this kind gets another message than "Device busy", so only its ending is
    // compared.
    camera->failWith = QStringLiteral("PlatformException(channel-error, Unable to establish connection)");
    camera->stats->opens = 0;
    open();
    ASSERT_TRUE(waitUntil([&] { return !modal->isActivating(); }));
    EXPECT_TRUE(modal->cameraMessage().endsWith(
        QStringLiteral("\n\nHardware barcode scanner & manual code entry below are fully active!")));
    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("addItemButton")), Qt::LeftButton);
    EXPECT_TRUE(modal->errorMessage().isEmpty()); // nothing typed, nothing looked up
}

TEST_F(ScannerModalTest, ClosingWhileTheCameraOpensReleasesItWhenReady)
{
    auto camera = std::make_shared<test::FakeCamera>();
    camera->picture = mirroredQrPicture(QStringLiteral("PRD-1001"));
    // The delay keeps the camera opening while Cancel is clicked, so the session becomes ready for
    // a dialog that is already closed.
    camera->openDelayMs = 200;
    plugins().setCamera(camera);
    open();
    QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_TRUE(modal->isClosed());
    // 900 ms outlast the 200 ms opening and leave time for a still, so a count of zero pictures
    // means that scanning never started.
    QTest::qWait(900);
    EXPECT_EQ(camera->stats->opens, 1);
    EXPECT_EQ(camera->stats->sessionsAlive, 0);
    EXPECT_EQ(camera->stats->pictures, 0);
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(ScannerModalTest, CameraFailingAfterItOpenedKeepsTryingAndLeavesManualEntry)
{
    auto camera = std::make_shared<test::FakeCamera>();
    camera->picture = mirroredQrPicture(QStringLiteral("PRD-1001"));
    // The failure sits in the shared stats, so it can be cleared further down while the session is
    // running.
    camera->stats->pictureFailure = QStringLiteral("Camera disconnected");
    plugins().setCamera(camera);
    open();
    ASSERT_TRUE(waitUntil([&] { return modal->isCameraReady(); }));
    // Failed attempts count as pictures too. Reaching two proves that the first failure did not
    // stop the timer.
    ASSERT_TRUE(waitUntil([&] { return camera->stats->pictures >= 2; }, 3000));
    // Failed stills are skipped: nothing decoded, no error in the way, scanning goes on.
    EXPECT_EQ(modal->framesProcessed(), 0);
    EXPECT_TRUE(modal->errorMessage().isEmpty());
    EXPECT_FALSE(modal->isClosed());

    // The camera comes back: the next still is read.
    camera->stats->pictureFailure.clear();
    ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }, 4000));
    EXPECT_EQ(found.first().code, QStringLiteral("PRD-1001"));
    EXPECT_EQ(camera->stats->sessionsAlive, 0);
}

TEST_F(ScannerModalTest, ManualCodeWorksWhileTheCameraFails)
{
    auto camera = std::make_shared<test::FakeCamera>();
    camera->picture = mirroredQrPicture(QStringLiteral("PRD-1001"));
    camera->stats->pictureFailure = QStringLiteral("Camera disconnected");
    plugins().setCamera(camera);
    open();
    ASSERT_TRUE(waitUntil([&] { return modal->isCameraReady(); }));
    // No still can be decoded while pictures fail, so the product reported below can only come
    // from the typed code.
    QTest::keyClicks(codeInput(), QStringLiteral("PRD-1001"));
    QTest::keyClick(codeInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !found.isEmpty(); }));
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(modal->isClosed());
}

} // namespace
