/*
 * Runs the QR decoder on drawn pictures, then the scanner dialog on a fake camera that hands out
 * such pictures as PNG bytes. The fixture registers the camera before each test; a test sets the
 * camera's list, picture or error, opens the dialog and waits until it closes itself or shows a
 * message. The camera's stats then tell which camera was opened, how many pictures were taken and
 * whether a session is still alive.
 */
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/qr/qr_encoder.h"
#include "features/data_transfer/services/transfer_qr_decoder.h"
#include "features/data_transfer/widgets/transfer_qr_scanner_dialog.h"
#include "support/fake_camera.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QThread>

#include <atomic>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kPayload = QStringLiteral("tvrn-transfer://192.168.1.20:50123?pin=482913");

// A camera-sized picture with the code at `where` (top-left of the code), optionally mirrored.
QImage pictureWithCode(const QString& text, QSize size, QPoint where, int side = 220, bool mirrored = false)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::lightGray);
    QPainter p(&picture);
    // A white border of 20 pixels on every side keeps the code apart from the grey background,
    // since a QR reader needs a quiet zone around the code.
    p.fillRect(QRect(where - QPoint(20, 20), QSize(side + 40, side + 40)), Qt::white);
    p.drawImage(where, QrEncoder::render(text, side));
    // Painting has to end before the picture is flipped or returned, while no painter is active on
    // it.
    p.end();
    // The flip is horizontal and covers the whole picture, so a code off the centre also changes
    // sides. The mirrored tests use centred codes, which stay put: 960 - 370 - 220 = 370.
    return mirrored ? picture.mirrored(true, false) : picture;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded picture is complete there once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives each test a fresh fake camera and takes it out of the plugin registry afterwards, so none
// is left for the next test. The fixture keeps its own shared pointer, through which a test
// prepares the camera before open() and reads the stats after the dialog has closed.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = std::make_shared<FakeCamera>();
        plugins().setCamera(camera);
    }
    void TearDown() override { plugins().setCamera(nullptr); }
    std::shared_ptr<FakeCamera> camera;
};

} // namespace

TEST(TransferQrDecoderTest, CentreSquareLimits)
{
    // The expected squares are 70% of the shorter side, rounded down and centred: 540 gives 378,
    // at x = (960 - 378) / 2 = 291. A height of 93 gives 65 and is accepted, while 92 would give
    // 64 and yields a null rectangle.
    EXPECT_TRUE(TransferQrDecoder::centreSquare(QSize(300, 92)).isNull());
    EXPECT_EQ(TransferQrDecoder::centreSquare(QSize(300, 93)), QRect(117, 14, 65, 65));
    EXPECT_EQ(TransferQrDecoder::centreSquare(QSize(960, 540)), QRect(291, 81, 378, 378));
}

TEST(TransferQrDecoderTest, FindsCentredOffCentreMirroredAndLargePictures)
{
    // Centred in a 1920-wide still: scaled to 960 and found in the central square.
    EXPECT_EQ(TransferQrDecoder::decode(png(pictureWithCode(kPayload, {1920, 1080}, {810, 390}, 300))), kPayload);
    // In a corner, outside the central square: the whole-picture pass finds it.
    EXPECT_EQ(TransferQrDecoder::decode(png(pictureWithCode(kPayload, {960, 540}, {30, 30}))), kPayload);
    // Shown mirrored to the camera.
    EXPECT_EQ(TransferQrDecoder::decode(png(pictureWithCode(kPayload, {960, 540}, {370, 160}, 220, true))), kPayload);
    // Bytes that are no picture and a picture without a code give the same empty result, so a
    // caller needs no separate error path.
    EXPECT_EQ(TransferQrDecoder::decode(QByteArrayLiteral("not a picture")), std::nullopt);
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(TransferQrDecoder::decode(png(blank)), std::nullopt);
}

TEST_F(ScannerTest, BackCameraFirstAndAnOffCentreCodeIsReturned)
{
    camera->cameras = {{QStringLiteral("front0"), QStringLiteral("Front"), false},
                       {QStringLiteral("back0"), QStringLiteral("Back"), true}};
    // Scaled to 960 wide, the code covers x from 30 to 195, left of the central square that starts
    // at 291, so the dialog depends on the whole-picture pass here.
    camera->pictureBytes = png(pictureWithCode(kPayload, {1280, 720}, {40, 420}));
    TransferQrScannerDialog dialog;
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return dialog.isClosed(); }, 8000));
    EXPECT_EQ(dialog.result(), kPayload);
    EXPECT_EQ(camera->stats->opened, QStringList{"back0"});
    EXPECT_EQ(camera->stats->sessionsAlive, 0); // released on close
    EXPECT_EQ(dialog.findChild<QLabel*>("hintLabel")->text(),
              QStringLiteral("Hold steady with the QR code centered inside the box."));
}

TEST_F(ScannerTest, ScanningGoesOnWhileTheDatabaseIsBusy)
{
    // A long export or merge holds the database lane; the pictures are decoded beside it.
    std::atomic_bool release = false;
    QObject holder;
    async::run(Lane::Database, &holder, [&release] {
        while (!release)
            QThread::msleep(5);
    }, [] {}, async::ignoreErrors(QStringLiteral("a lane held busy")));
    camera->pictureBytes = png(pictureWithCode(kPayload, {800, 600}, {290, 190}));
    TransferQrScannerDialog dialog;
    dialog.open();
    // The result is stored and asserted later, because an early return would leave the job looping
    // on release, a local that would be gone. Setting release and waiting for idle lets the job
    // finish first.
    const bool found = waitUntil([&] { return dialog.isClosed(); }, 8000);
    release = true;
    async::waitForIdle();
    ASSERT_TRUE(found);
    EXPECT_EQ(dialog.result(), kPayload);
}

TEST_F(ScannerTest, MirroredCodeIsFound)
{
    camera->pictureBytes = png(pictureWithCode(kPayload, {800, 600}, {300, 200}, 200, true));
    TransferQrScannerDialog dialog;
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return dialog.isClosed(); }, 8000));
    EXPECT_EQ(dialog.result(), kPayload);
}

TEST_F(ScannerTest, PayloadOfTheOtherKindShowsTheMismatchAndKeepsScanning)
{
    camera->pictureBytes = png(pictureWithCode(QStringLiteral("http://192.168.1.20:50123/?pin=482913"), {800, 600}, {290, 190}));
    TransferQrScannerDialog dialog;
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return !dialog.mismatchMessage().isEmpty(); }, 8000));
    EXPECT_EQ(dialog.findChild<QLabel*>("mismatchMessage")->text(),
              QStringLiteral("QR detected, but it does not match this transfer tab. Make sure you are on the matching tab."));
    // A mismatch must not end the scan: the frame count has to rise beyond this snapshot while the
    // dialog stays open.
    const int frames = dialog.framesProcessed();
    EXPECT_TRUE(waitUntil([&] { return dialog.framesProcessed() > frames; }, 3000));
    EXPECT_FALSE(dialog.isClosed());
    EXPECT_TRUE(dialog.isScanning());

    // The installer tab passes its own parser: the same picture is accepted there.
    TransferQrScannerDialog installer([](const QString& t) { return t.startsWith(QStringLiteral("http://")); });
    installer.open();
    ASSERT_TRUE(waitUntil([&] { return installer.isClosed(); }, 8000));
    EXPECT_EQ(installer.result(), QStringLiteral("http://192.168.1.20:50123/?pin=482913"));
}

TEST_F(ScannerTest, NoCameraShowsTheMessageAndNeverScans)
{
    camera->cameras.clear();
    TransferQrScannerDialog dialog;
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isInitialising(); }));
    EXPECT_EQ(dialog.findChild<QLabel*>("cameraMessage")->text(),
              QStringLiteral("No camera detected. Use manual IP & PIN entry."));
    // The condition is never true, so this just lets events run for 700 ms, time in which a scan
    // started by mistake would take a picture.
    waitUntil([] { return false; }, 700);
    EXPECT_FALSE(dialog.isScanning());
    EXPECT_EQ(camera->stats->pictures, 0);
}

TEST_F(ScannerTest, CameraErrorIsShown)
{
    // The camera's own error text is put after a fixed prefix in the message shown.
    camera->failWith = QStringLiteral("device busy");
    TransferQrScannerDialog dialog;
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isInitialising(); }));
    EXPECT_EQ(dialog.cameraMessage(), QStringLiteral("Camera unavailable: device busy"));
    EXPECT_FALSE(dialog.isScanning());
}

TEST_F(ScannerTest, ClosingWhileAScanRunsReturnsNothing)
{
    camera->pictureBytes = png(pictureWithCode(kPayload, {960, 720}, {370, 250}));
    TransferQrScannerDialog dialog;
    dialog.open();
    // Rejecting only after the first picture makes sure a scan is under way. That picture holds a
    // valid code, so an empty result shows that the late outcome was dropped, and the count of 1
    // that no further picture was taken.
    ASSERT_TRUE(waitUntil([&] { return camera->stats->pictures > 0; }, 5000));
    dialog.reject(); // the picture is taken or decoding; its outcome must be ignored
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(dialog.result(), std::nullopt);
    EXPECT_EQ(camera->stats->pictures, 1);
    EXPECT_EQ(camera->stats->sessionsAlive, 0);
}
