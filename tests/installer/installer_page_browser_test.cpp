// The installer download page as a phone sees it: headless Chromium renders it, and the link it
// shows downloads the very file that is shared.
#include "core/platform/file_digest.h"
#include "features/data_transfer/services/installer_transfer_server.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace tavrin;

namespace {

// Runs headless Chromium at a phone's size with the flags this sandbox needs; returns stdout.
QByteArray chromium(const QString& exe, const QStringList& extra, const QString& url, const QString& profile)
{
    QProcess p;
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile,
                     QStringLiteral("--window-size=412,915")};
    args << extra << url;
    p.start(exe, args);
    // The page is served by this thread's event loop: keep it turning while the browser loads.
    EXPECT_TRUE(test::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) << "chromium hung";
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}

} // namespace

TEST(InstallerPageInABrowser, APhoneSeesThePageAndItsLinkDownloadsTheSharedFile)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (exe.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";

    QTemporaryDir dir;
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    const QString path = dir.filePath(QStringLiteral("tavrin-setup-1.2.0.exe"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    InstallerTransferServer server;
    server.setInterfaceLister([](const std::function<void(const NetworkInterfaceEntry&)>&) {});
    const InstallerConnectionInfo info = server.start(QStringLiteral("1.2.0"), QStringLiteral("7"),
                                                      QStringLiteral("tavrin-setup-1.2.0.exe"), path);
    const QString page = QStringLiteral("http://127.0.0.1:%1/?pin=%2").arg(info.port).arg(info.pin);

    // What the browser built from the page.
    const QString dom = QString::fromUtf8(chromium(exe, {QStringLiteral("--dump-dom")}, page, dir.filePath("p1")));
    for (const char* text : {"Tavrin Offline Installer", "Shared locally over Wi-Fi / Hotspot", "tavrin-setup-1.2.0.exe",
                             "v1.2.0+7", "3.0 MB", "Download Installer"})
        EXPECT_TRUE(dom.contains(QLatin1String(text))) << text << "\n" << dom.toStdString();
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(dom);
    ASSERT_TRUE(link.hasMatch()) << dom.toStdString();
    EXPECT_EQ(link.captured(1), QStringLiteral("/download?pin=") + info.pin);

    // What the phone's screen shows: kept beside the test binary for a person to look at.
    const QString shot = QDir::current().absoluteFilePath(QStringLiteral("installer_page_phone.png"));
    QFile::remove(shot);
    chromium(exe, {QStringLiteral("--screenshot=") + shot}, page, dir.filePath("p2"));
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    std::cout << "screenshot: " << shot.toStdString() << '\n';
    EXPECT_EQ(image.width(), 412);
    // The download button is drawn: some pixels carry its blue.
    bool blue = false;
    for (int y = 0; y < image.height() && !blue; y += 2)
        for (int x = 0; x < image.width() && !blue; x += 2)
            blue = image.pixelColor(x, y) == QColor::fromRgb(0x0b57d0);
    EXPECT_TRUE(blue) << "the Download Installer button is not on the screenshot";

    // Following the link gives the shared file, byte for byte.
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(info.port) + link.captured(1))));
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 30000));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->rawHeader("Content-Disposition"), "attachment; filename=\"tavrin-setup-1.2.0.exe\"");
    EXPECT_EQ(QCryptographicHash::hash(reply->readAll(), QCryptographicHash::Sha256).toHex(),
              sha256OfFile(path).toLatin1());
    reply->deleteLater();
}
