/*
 * Moves a data bundle between two devices on a network, from the command line. Sharing exports to
 * a temporary file, starts a server on it, prints the connection details as text and as a QR code,
 * and then waits in an event loop until a signal arrives or the server stops serving. Receiving
 * runs an event loop twice, once for the manifest and once for the download, so that asynchronous
 * callbacks read as a straight sequence, and then merges the file. The callbacks hold references
 * to locals, so each loop must finish before its function returns.
 */
#include "transfer_commands.h"

#include "terminal.h"

#include "core/errors.h"
#include "core/platform/private_files.h"
#include "core/qr/qr_encoder.h"
#include "features/data_transfer/models/merge_summary.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavrin::admin {

namespace {

// Each line reaches a reader on a pipe at once.
void outNow(const QString& line)
{
    out(line, stdout, true);
}

// Turns Ctrl-C and SIGTERM into a quit of the event loop, handled on the main thread.
class StopSignals {
public:
    // A signal or console handler gets no pointer of ours, so what it needs is kept in static
    // members. That allows one living StopSignals at a time.
    explicit StopSignals(QEventLoop& loop)
    {
#ifdef Q_OS_WIN
        s_loop = &loop;
        SetConsoleCtrlHandler(&StopSignals::consoleHandler, TRUE);
#else
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) == 0) {
            m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read);
            // Reading the byte empties the socket, or the notifier would fire again for the same
            // signal. A signal that comes before exec() is not lost: its byte waits in the socket
            // until the loop runs.
            QObject::connect(m_notifier, &QSocketNotifier::activated, &loop, [&loop] {
                char c;
                [[maybe_unused]] const auto n = ::read(s_fds[1], &c, 1);
                loop.quit();
            });
            struct sigaction action = {};
            action.sa_handler = &StopSignals::handler;
            sigemptyset(&action.sa_mask);
            // System calls that a signal interrupts are restarted and do not fail with EINTR.
            action.sa_flags = SA_RESTART;
            sigaction(SIGINT, &action, nullptr);
            sigaction(SIGTERM, &action, nullptr);
        }
#endif
    }
    ~StopSignals()
    {
#ifdef Q_OS_WIN
        SetConsoleCtrlHandler(&StopSignals::consoleHandler, FALSE);
        s_loop = nullptr;
#else
        // The default handlers go back first, then the notifier goes, then the descriptors: a
        // signal in between must not write to a closed descriptor, and a notifier must not watch
        // one.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        delete m_notifier;
        ::close(s_fds[0]);
        ::close(s_fds[1]);
#endif
    }

private:
#ifdef Q_OS_WIN
    static BOOL WINAPI consoleHandler(DWORD)
    {
        // Windows calls this on a thread of its own, so the quit is queued to the thread that owns
        // the loop.
        if (s_loop)
            QMetaObject::invokeMethod(s_loop, "quit", Qt::QueuedConnection);
        // TRUE marks the event as handled; otherwise the default handler would end the process on
        // Ctrl-C before the share is stopped.
        return TRUE;
    }
    static inline QEventLoop* s_loop = nullptr;
#else
    // Only async-signal-safe work here: one byte into the pipe.
    static void handler(int)
    {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(s_fds[0], &c, 1);
    }
    static inline int s_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
#endif
};

QString tempBundle()
{
    return private_files::newPath(QStringLiteral("cli"));
}

} // namespace

QString terminalQr(const QString& text, bool colour)
{
    const QrMatrix matrix = QrEncoder::encode(text, QrErrorCorrection::M);
    constexpr int kQuiet = 2;
    // The border of two light modules counts on both sides: a code of 21 modules gives a size of
    // 25 and so 13 lines of text.
    const int size = matrix.size() + 2 * kQuiet;
    const auto dark = [&](int x, int y) {
        x -= kQuiet;
        y -= kQuiet;
        // Coordinates are shifted back by the border first, and whatever then falls outside the
        // matrix is light.
        return x >= 0 && y >= 0 && x < matrix.size() && y < matrix.size() && matrix.isDark(x, y);
    };
    QString lines;
    for (int y = 0; y < size; y += 2) {
        // With colours: black modules on a white background. Without: light modules drawn as
        // blocks, for the usual dark terminal.
        if (colour)
            lines += QStringLiteral("\x1b[30;47m");
        for (int x = 0; x < size; ++x) {
            const bool top = dark(x, y);
            // QR sizes are odd, so the last line has no lower row. With 25 rows it starts at y =
            // 24, and the bounds test keeps its lower half undrawn in both modes.
            const bool bottom = y + 1 < size && dark(x, y + 1);
            const bool drawTop = colour ? top : !top;
            const bool drawBottom = colour ? bottom : (y + 1 < size && !bottom);
            // A character cell is about twice as high as wide, so one cell holds two modules: full
            // block, upper half, lower half or space.
            if (drawTop && drawBottom)
                lines += QChar(0x2588);
            else if (drawTop)
                lines += QChar(0x2580);
            else if (drawBottom)
                lines += QChar(0x2584);
            else
                lines += QLatin1Char(' ');
        }
        // Reset before the line break, so the white background does not spill over the rest of the
        // terminal line.
        if (colour)
            lines += QStringLiteral("\x1b[0m");
        lines += QLatin1Char('\n');
    }
    return lines;
}

int runShare(DataBundleService& service, TransferScope scope, bool includeSettings,
             const std::function<void(const QString& address)>& wrongPin)
{
    const QString path = tempBundle();
    TransferManifest manifest;
    try {
        manifest = service.exportBundleToFile(path, scope, includeSettings);
    } catch (...) {
        // An export that fails part way may leave a file behind; it is removed before the error
        // goes on.
        QFile::remove(path);
        throw;
    }
    LocalTransferServer server;
    // Texts posted while the server starts are held here and printed after the QR code, because a
    // reader on a pipe expects the payload as the first line.
    QStringList early;
    bool live = false;
    int exitCode = 0;
    QEventLoop loop;
    QObject::connect(&server, &LocalTransferServer::statusPosted, &server, [&](const QString& text) {
        if (!live) {
            early << text;
            return;
        }
        outNow(text);
        // Looked at after each live status text; a share that is no longer serving ends the loop
        // with exit code 3, while a stop by signal leaves 0.
        if (!server.isServing()) {
            // The share ended itself (too many wrong PINs): nothing more to serve.
            exitCode = 3;
            loop.quit();
        }
    });
    QObject::connect(&server, &LocalTransferServer::wrongPin, &server, [&](const QString& address) {
        if (wrongPin)
            wrongPin(address);
    });
    const TransferConnectionInfo info = server.startFile(path, manifest.toJsonBytes(), true);
    outNow(info.toQrPayload());
    // Not flushed here, but it goes to the same stream as the next line, whose flush sends both in
    // order.
    std::fputs(terminalQr(info.toQrPayload(), isTerminal(stdout)).toUtf8().constData(), stdout);
    outNow(QStringLiteral("Sharing %1 products, %2 sales, %3 images. Press Ctrl-C to stop.")
            .arg(manifest.products)
            .arg(manifest.sales)
            .arg(manifest.media));
    for (const QString& text : std::as_const(early))
        outNow(text);
    live = true;
    StopSignals stopSignals(loop);
    loop.exec();
    server.closeStatusStream();
    server.stop();
    return exitCode;
}

int runReceive(DataBundleService& service, const QString& host, int port, const QString& pin, bool importSettings,
               MergeImportResult* merged)
{
    if (host.trimmed().isEmpty() || port <= 0 || pin.trimmed().isEmpty())
        throw AppError(QStringLiteral("Please enter a valid IP address, Port, and 6-digit PIN."));
    const TransferConnectionInfo info{host.trimmed(), port, pin.trimmed()};
    LocalTransferClient& client = LocalTransferClient::shared();
    QEventLoop loop;
    QString error;
    // Doubles as the success flag: if it is still empty after the loop, the error callback's text
    // is thrown.
    std::optional<TransferManifest> manifest;
    client.fetchManifest(
        info, &loop,
        [&](TransferManifest m) {
            manifest = m;
            loop.quit();
        },
        [&](const QString& e) {
            error = e;
            loop.quit();
        });
    loop.exec();
    if (!manifest)
        throw AppError(error);
    outNow(QStringLiteral("From %1, exported %2: %3 products, %4 partners, %5 rules, %6 shifts, %7 sales, %8 images")
            .arg(manifest->sourceDevice, manifest->exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            .arg(manifest->products)
            .arg(manifest->partners)
            .arg(manifest->rules)
            .arg(manifest->shifts)
            .arg(manifest->sales)
            .arg(manifest->media));

    const QString path = tempBundle();
    const bool terminal = isTerminal(stderr);
    bool done = false;
    // Starts at -1 so that the first report is printed. Into a file, 500000 bytes gives 0 and
    // prints, 900000 gives 0 again and is left out, and 1100000 gives 1 and prints.
    qint64 lastShown = -1;
    client.downloadBundleToFile(
        info, path, &loop,
        [&](qint64 received, qint64 total) {
            // A line rewritten in place on a terminal; a line per megabyte into a file.
            if (terminal) {
                std::fprintf(stderr, "\r%s", qPrintable(LocalTransferClient::downloadingText(received, total)));
                std::fflush(stderr);
            } else if (received / (1024 * 1024) != lastShown) {
                lastShown = received / (1024 * 1024);
                std::fprintf(stderr, "%s\n", qPrintable(LocalTransferClient::downloadingText(received, total)));
            }
        },
        [&] {
            done = true;
            loop.quit();
        },
        [&](const QString& e) {
            error = e;
            loop.quit();
        });
    loop.exec();
    // Ends the line that was rewritten in place, before a result or an error is printed.
    if (terminal)
        std::fputc('\n', stderr);
    if (!done) {
        // The temporary bundle is removed on each way out from here: a failed download, a failed
        // merge and a finished one.
        QFile::remove(path);
        throw AppError(error);
    }
    MergeImportResult result;
    try {
        result = service.mergeImportBundleFile(path, importSettings);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);
    // Filled only after the merge succeeded; on failure the caller's object is left untouched.
    if (merged)
        *merged = result;
    for (const auto& [label, value] : mergeSummaryRows(result))
        outNow(label + QStringLiteral(": ") + value);
    return 0;
}

} // namespace tavrin::admin
