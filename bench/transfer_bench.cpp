// Local-network transfer: download throughput of a 200 MB bundle from our share against nginx
// serving the same file on loopback, and 20 receivers at once while the sharing thread's event
// loop is watched for stalls.
#include "support/bench_env.h"
#include "support/paired_timer.h"

#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <memory>

#include <time.h>

using namespace tavrin;

namespace {

constexpr qint64 kBundleBytes = 200LL * 1024 * 1024;
constexpr int kReceivers = 20;
constexpr double kThroughputGoal = 0.8; // our throughput / nginx's, at least

QTemporaryDir* g_dir = nullptr;
QString g_bundlePath;
QByteArray g_bundleSha;

void writeBundle()
{
    g_bundlePath = g_dir->filePath(QStringLiteral("bundle"));
    QFile file(g_bundlePath);
    file.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    auto* gen = QRandomGenerator::global();
    for (qint64 written = 0; written < kBundleBytes; written += chunk.size()) {
        gen->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
        hash.addData(chunk);
    }
    g_bundleSha = hash.result();
}

qint64 threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The sharing side on a thread of its own (on a shop's PC it is the window's thread). Two
// measures of how long its event loop could not answer: the longest gap between the ticks of
// a 2 ms timer (wall time, so it includes waiting for a core on a loaded machine), and the
// longest CPU time the loop spent in one round of events (our own work alone).
class SharingThread {
public:
    SharingThread()
    {
        m_anchor = new QObject;
        m_anchor->moveToThread(&m_thread);
        m_thread.start();
        onThread([this] {
            m_server = new LocalTransferServer;
            m_server->setInterfaceLister([](const auto&) {});
            m_info = m_server->startFile(g_bundlePath, QByteArrayLiteral("{}"), false);
            m_tick = new QTimer;
            m_tick->setInterval(2);
            QObject::connect(m_tick, &QTimer::timeout, [this] {
                const qint64 gap = m_clock.restart();
                if (m_watching && gap > m_maxGapMs)
                    m_maxGapMs = gap;
            });
            m_clock.start();
            m_tick->start();
            auto* dispatcher = QAbstractEventDispatcher::instance();
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { m_roundStart = threadCpuUs(); });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
                if (m_roundStart < 0)
                    return;
                const qint64 spent = threadCpuUs() - m_roundStart;
                m_roundStart = -1;
                if (m_watching && spent > m_maxRoundUs)
                    m_maxRoundUs = spent;
            });
        });
    }
    ~SharingThread()
    {
        onThread([this] {
            delete m_tick;
            delete m_server;
        });
        m_thread.quit();
        m_thread.wait();
        delete m_anchor;
    }
    TransferConnectionInfo info() const { return m_info; }
    void watch(bool on)
    {
        onThread([this, on] {
            m_watching = on;
            m_clock.restart();
            if (on) {
                m_maxGapMs = 0;
                m_maxRoundUs = 0;
            }
        });
    }
    qint64 maxGapMs() const { return m_maxGapMs; }
    double maxRoundMs() const { return m_maxRoundUs / 1000.0; }

private:
    void onThread(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(m_anchor, fn, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject* m_anchor = nullptr;
    LocalTransferServer* m_server = nullptr;
    TransferConnectionInfo m_info;
    QTimer* m_tick = nullptr;
    QElapsedTimer m_clock;
    std::atomic<bool> m_watching{false};
    std::atomic<qint64> m_maxGapMs{0};
    qint64 m_roundStart = -1;
    std::atomic<qint64> m_maxRoundUs{0};
};

SharingThread* g_share = nullptr;

// nginx on a free loopback port serving g_dir, started once for the run.
class Nginx {
public:
    static QString binary()
    {
        QString path = QStandardPaths::findExecutable(QStringLiteral("nginx"));
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
        return path;
    }

    bool start()
    {
        const QString exe = binary();
        if (exe.isEmpty())
            return false;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString prefix = g_dir->filePath(QStringLiteral("nginx"));
        QDir().mkpath(prefix + QStringLiteral("/logs"));
        QFile conf(prefix + QStringLiteral("/nginx.conf"));
        conf.open(QIODevice::WriteOnly);
        // One process without a master, so it needs no other user; plain static file serving
        // with sendfile, as a stock install would.
        conf.write(QStringLiteral(
                       "daemon off; master_process off; worker_processes 1; error_log %1/logs/error.log;"
                       " pid %1/nginx.pid;\n"
                       "events { worker_connections 256; }\n"
                       "http { access_log off; sendfile on; tcp_nopush on;"
                       " client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fcgi;"
                       " uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                       " server { listen 127.0.0.1:%2; root %3; location / { } } }\n")
                       .arg(prefix)
                       .arg(m_port)
                       .arg(g_dir->path())
                       .toUtf8());
        conf.close();
        m_process.setProgram(exe);
        m_process.setArguments({QStringLiteral("-p"), prefix, QStringLiteral("-c"), conf.fileName()});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            if (s.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~Nginx()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    TransferConnectionInfo info() const { return {QStringLiteral("127.0.0.1"), m_port, QStringLiteral("000000")}; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

Nginx* g_nginx = nullptr;
bool g_nginxRunning = false;

// One download by curl, a plain client outside this process, to /dev/null: both servers are
// timed with the same client, so only the servers differ. The event loop runs meanwhile, as the
// share serves from it.
void curlOnce(const TransferConnectionInfo& info)
{
    static const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    p.start(curl, {QStringLiteral("-sf"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                   QStringLiteral("%{size_download}"), QStringLiteral("-H"),
                   QStringLiteral("x-transfer-pin: ") + info.pin, info.bundleUri().toString()});
    loop.exec();
    const qint64 size = p.readAllStandardOutput().toLongLong();
    if (p.exitCode() != 0 || size != kBundleBytes)
        std::fprintf(stderr, "curl download failed (exit %d): %lld bytes\n", p.exitCode(), static_cast<long long>(size));
}

void BM_Download200MbVsNginx(benchmark::State& state)
{
    if (!g_nginxRunning) {
        state.SkipWithError("nginx is not installed or did not start: install it with `apt-get install nginx`");
        return;
    }
    g_share->watch(true);
    bench::pairedRun(
        state, "download 200 MB vs nginx (curl)", 1.0 / 0.9, [] { curlOnce(g_nginx->info()); },
        [] { curlOnce(g_share->info()); });
    g_share->watch(false);
    state.counters["max_stall_ms"] = double(g_share->maxGapMs());
    state.counters["max_round_cpu_ms"] = g_share->maxRoundMs();
    state.counters["MB_per_s"] = benchmark::Counter(double(kBundleBytes) / (1024 * 1024),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Download200MbVsNginx)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

qint64 g_twentyStallMs = -1;
double g_twentyRoundMs = -1;
bool g_twentyIdentical = false;

// Receivers at once, each a curl from its own loopback address (a share serves a few connections
// per address, as a shop's phones each have their own), each comparing what it gets with the
// bundle as it arrives (cmp), none holding 200 MB. Returns how many got the bundle whole.
int curlMany(const TransferConnectionInfo& info, int receivers)
{
    static const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    std::vector<std::unique_ptr<QProcess>> processes;
    QEventLoop loop;
    int finished = 0;
    int identical = 0;
    for (int i = 0; i < receivers; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcess* raw = p.get();
        QObject::connect(raw, &QProcess::finished, &loop, [&, raw](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0)
                ++identical;
            if (++finished == receivers)
                loop.quit();
        });
        const QString command =
            QStringLiteral("set -o pipefail; '%1' -sf --interface 127.0.0.%2 -H 'x-transfer-pin: %3' '%4' | cmp -s - '%5'")
                .arg(curl)
                .arg(i + 2)
                .arg(info.pin, info.bundleUri().toString(), g_bundlePath);
        raw->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
        processes.push_back(std::move(p));
    }
    loop.exec();
    return identical;
}

// Twenty receivers at once against nginx serving the same file to the same twenty clients.
void BM_TwentyReceiversAtOnce(benchmark::State& state)
{
    if (!g_nginxRunning) {
        state.SkipWithError("nginx is not installed or did not start: install it with `apt-get install nginx`");
        return;
    }
    int identical = 0;
    g_share->watch(true);
    bench::pairedRun(
        state, "20 receivers at once vs nginx (curl)", 1.0 / kThroughputGoal,
        [] {
            if (curlMany(g_nginx->info(), kReceivers) != kReceivers)
                std::fprintf(stderr, "nginx: not every receiver got the bundle whole\n");
        },
        [&] { identical = curlMany(g_share->info(), kReceivers); });
    g_share->watch(false);
    g_twentyStallMs = g_share->maxGapMs();
    g_twentyRoundMs = g_share->maxRoundMs();
    g_twentyIdentical = identical == kReceivers;
    state.counters["identical"] = identical;
    state.counters["max_stall_ms"] = double(g_twentyStallMs);
    state.counters["max_round_cpu_ms"] = g_twentyRoundMs;
}
BENCHMARK(BM_TwentyReceiversAtOnce)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::useTemporaryHome();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    writeBundle();
    SharingThread share;
    g_share = &share;
    Nginx nginx;
    g_nginx = &nginx;
    g_nginxRunning = nginx.start();
    if (!g_nginxRunning)
        std::printf("nginx not found or not started: install it with `apt-get install nginx` (Debian) for the "
                    "throughput floor\n");
    benchmark::RunSpecifiedBenchmarks();
    const bool ratiosMet = bench::printRatioSummary();
    bool stallMet = true;
    if (g_twentyStallMs >= 0) {
        // Our own work per round decides; the timer gap also counts waiting for a core.
        stallMet = g_twentyRoundMs < 50 && g_twentyIdentical;
        std::printf("%d receivers x 200 MB: %s bytes; sharing loop: longest round %.1f ms CPU "
                    "(goal < 50) %s, longest timer gap %lld ms wall\n",
                    kReceivers, g_twentyIdentical ? "identical" : "DIFFERENT", g_twentyRoundMs,
                    stallMet ? "met" : "MISSED", static_cast<long long>(g_twentyStallMs));
    }
    return ratiosMet && stallMet ? 0 : 1;
}
