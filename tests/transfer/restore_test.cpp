// Every bundle the program writes reads back; what a hostile one may cost stays bounded; nothing
// of an interrupted merge or export stays behind; another till's open shift never becomes ours.
#include "bundle_fixture.h"
#include "core/platform/private_files.h"
#include "features/shifts/repositories/shift_repository.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

namespace tavrin::test {
namespace {

QByteArray whiteBmp(int width, int height)
{
    const quint32 row = quint32(width) * 3;
    const quint32 pixels = row * quint32(height);
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(54 + pixels, bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    qToLittleEndian<quint32>(pixels, bmp.data() + 34);
    bmp.append(QByteArray(qsizetype(pixels), char(0xff)));
    return bmp;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Rewrites the sizes an entry declares, in its local header and in the central directory (so
// the archive still looks consistent): the lies a hand-made bundle can tell.
QByteArray withDeclaredSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    for (const auto& [signature, sizeAt, nameLengthAt, nameAt] :
         {std::tuple{QByteArray("PK\x01\x02", 4), 24, 28, 46}, std::tuple{QByteArray("PK\x03\x04", 4), 22, 26, 30}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            const quint16 length = qFromLittleEndian<quint16>(zip.constData() + at + nameLengthAt);
            if (zip.mid(at + nameAt, length) == name)
                qToLittleEndian<quint32>(size, zip.data() + at + sizeAt);
        }
    }
    return zip;
}

qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

class RestoreTest : public BundleTest {
protected:
    void expectRefused(const QByteArray& bundle, const QString& message, const char* what)
    {
        const QByteArray before = tableDigest(*target);
        try {
            importer().mergeImportBundle(bundle, true);
            ADD_FAILURE() << what << ": merged";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorText(e), message) << what;
        }
        EXPECT_EQ(tableDigest(*target), before) << what;
    }
};

TEST_F(RestoreTest, ExtremePicturesExportAndMergeBackWhole)
{
    // A white bitmap deflates a thousandfold, noise not at all; 2,000 small pictures are many
    // entries. Each must survive the round trip byte for byte.
    const QByteArray white = whiteBmp(2400, 2800); // about 20 MB
    const QByteArray grain = noise(20 << 20, 7);
    addProduct(source(), QStringLiteral("WHITE"), picture(QStringLiteral("white.bmp"), white));
    addProduct(source(), QStringLiteral("NOISE"), picture(QStringLiteral("noise.png"), grain));
    source().transaction([&] {
        for (int i = 0; i < 2000; ++i)
            addProduct(source(), QStringLiteral("S%1").arg(i),
                       picture(QStringLiteral("small/%1.png").arg(i), "PNG" + QByteArray::number(i)));
    });

    const QString file = dir.filePath(QStringLiteral("shop.tvrn"));
    const TransferManifest written = exporter().exportBundleToFile(file, TransferScope::full, true);
    EXPECT_EQ(written.media, 2002);
    EXPECT_EQ(importer().inspectBundleFile(file).products, 2002);
    const MergeImportResult r = importer().mergeImportBundleFile(file, true);
    EXPECT_EQ(r.productsAdded, 2002);
    EXPECT_EQ(r.mediaImported, 2002);

    const auto pictureOf = [&](const QString& code) {
        QFile f(target->scalar(QStringLiteral("SELECT image_path FROM products WHERE code = ?"), {code}).toString());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(pictureOf(QStringLiteral("WHITE")) == white);
    EXPECT_TRUE(pictureOf(QStringLiteral("NOISE")) == grain);
    EXPECT_EQ(pictureOf(QStringLiteral("S1999")), QByteArray("PNG1999"));
}

TEST_F(RestoreTest, HostileSizesAreRefusedWithinABoundedMemory)
{
    const qint64 before = peakRssKb();
    const QByteArray manifest = R"({"formatVersion":1})";
    // 64 MB of zeros: compressed a thousandfold, and refused as what it is, not for its ratio.
    expectRefused(makeZip({{"manifest.json", manifest}, {"data.json", QByteArray(64 << 20, '\0')}}),
                  BundleLimits::kDataUnreadableMessage, "zeros");

    // A data.json that declares a few bytes but inflates to 64 MB stops at the declared size.
    const QByteArray spaces = "{\"products\":[" + QByteArray(64 << 20, ' ') + "]}";
    const QByteArray lying = withDeclaredSize(makeZip({{"manifest.json", manifest}, {"data.json", spaces}}),
                                              "data.json", 20);
    expectRefused(lying, BundleLimits::kDamagedMessage, "declares less");
    // Declaring more than it holds is damage too.
    expectRefused(withDeclaredSize(makeZip({{"manifest.json", manifest}, {"data.json", "{}"}}), "data.json", 5000),
                  BundleLimits::kDamagedMessage, "declares more");
    // Declared sizes past the bounds are refused before a byte is inflated: a 3 GiB data.json,
    // a picture over the per-entry bound.
    expectRefused(withDeclaredSize(makeZip({{"manifest.json", manifest}, {"data.json", "{}"}}), "data.json",
                                   quint32(BundleLimits::kMaxDataJsonBytes + 1)),
                  BundleLimits::kDataTooLargeMessage, "3 GiB data.json");
    expectRefused(withDeclaredSize(makeZip({{"manifest.json", manifest}, {"media/a.png", "A"}, {"data.json", "{}"}}),
                                   "media/a.png", quint32(BundleLimits::kMaxEntryBytes + 1)),
                  BundleLimits::kEntryTooLargeMessage, "huge picture");
    // The inputs themselves are about 200 MB; what reading them cost comes on top.
    EXPECT_LT(peakRssKb() - before, 400 * 1024);
}

TEST_F(RestoreTest, TheExportRefusesWhatNoBundleCouldCarry)
{
    // A sparse file: as large as the bound without using the disk.
    const QString huge = dir.filePath(QStringLiteral("pics/huge.bmp"));
    QDir().mkpath(QFileInfo(huge).absolutePath());
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(BundleLimits::kMaxEntryBytes + 1));
    f.close();
    addProduct(source(), QStringLiteral("HUGE"), huge);
    const QString file = dir.filePath(QStringLiteral("never.tvrn"));
    try {
        exporter().exportBundleToFile(file, TransferScope::full, false);
        ADD_FAILURE() << "exported";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("larger than a bundle can carry"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("huge.bmp")));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir(private_files::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// --- leftovers ---------------------------------------------------------------------------------

TEST_F(RestoreTest, AMergeRemovesStaleStagingButNothingElse)
{
    QDir().mkpath(targetMedia);
    QProcess other; // a live process of another pid, as a second merge would be
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    const auto touch = [&](const QString& name) {
        QFile f(QDir(targetMedia).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    };
    const QString live = QStringLiteral(".incoming-%1-abc").arg(other.processId());
    for (const QString& name : {QStringLiteral(".incoming-Xy12ab"), QStringLiteral(".incoming-999999999-q"), live,
                                QStringLiteral("photo.png"), QStringLiteral("incoming-photo.png")})
        touch(name);
    importer().mergeImportBundle(bundleOf(ordered_json::parse(R"({"products":[]})")), false);
    QStringList left = QDir(targetMedia).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{live, QStringLiteral("incoming-photo.png"), QStringLiteral("photo.png")}));
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(private_files::sweepStaging(targetMedia, BundleLimits::kStagingPrefix), 1);
}

TEST_F(RestoreTest, TemporaryCopiesAreOwnerOnlyAndLeftoversOfDeadProcessesGo)
{
    const QString folder = private_files::folder();
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    const auto touch = [&](const QString& name) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::WriteOnly);
    };
    const QString live = QStringLiteral("share-%1-k2.tvrn").arg(other.processId());
    touch(live);
    touch(QStringLiteral("export-999999999-zz.tvrn"));
    touch(QStringLiteral("export-999999999-zz.tvrn.Ab12Cd")); // the zip writer's own temporary
    touch(QStringLiteral("stray"));
    // A copy handed to the Bluetooth wizard keeps its name inside a folder of its own.
    const QString handed = QDir(private_files::newFolder(QStringLiteral("bluetooth"))).filePath(QStringLiteral("shop.tvrn"));
    QFile(handed).open(QIODevice::WriteOnly);
    QDir(folder).rename(QFileInfo(handed).dir().dirName(), QStringLiteral("bluetooth-999999999-b"));
    QFile legacy(QDir::temp().filePath(QStringLiteral("tavrin_share_test%1.tvrn").arg(QCoreApplication::applicationPid())));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();

    EXPECT_GE(private_files::sweepStale(), 5);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{live});
    EXPECT_FALSE(legacy.exists());
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(private_files::sweepStale(), 1);

    // An export in progress writes there, owner-only, and moves the whole file into place.
    addProduct(source(), QStringLiteral("P1"));
    const QString file = dir.filePath(QStringLiteral("out/shop.tvrn"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QStringList seen;
    TaskControl watching({}, [&](qint64, qint64) {
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (!seen.contains(info.fileName()))
                seen << info.fileName();
    });
    exporter().exportBundleToFile(file, TransferScope::full, false, watching);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("shop.tvrn")});
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(PrivateFilesTest, MoveReplacingReplacesAndLeavesNoSource)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("a"));
    const QString to = dir.filePath(QStringLiteral("b"));
    for (const auto& [path, text] : {std::pair{from, "new"}, std::pair{to, "old"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    private_files::moveReplacing(from, to);
    QFile result(to);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_THROW(private_files::moveReplacing(dir.filePath(QStringLiteral("missing")), to), AppError);
}

// --- two tills -----------------------------------------------------------------------------------

class TwoTillsTest : public BundleTest {
protected:
    // Device A (the shared database) with its open shift, exported whole.
    QByteArray deviceAWithOpenShift()
    {
        ShiftRepository(source()).startShift(QStringLiteral("Ana of A"), QString(), 500);
        clock->set(clock->now().addSecs(60));
        return exporter().exportBundle(TransferScope::full, false).bytes;
    }
};

TEST_F(TwoTillsTest, AShiftOpenOnAnotherTillNeverBecomesThisTills)
{
    const QByteArray fromA = deviceAWithOpenShift();
    ShiftRepository b(*target);
    const qint64 own = b.startShift(QStringLiteral("Ben of B"), QString(), 300);

    const MergeImportResult r = importer().mergeImportBundle(fromA, false);
    EXPECT_EQ(r.shiftsAdded, 1);
    // Both are open on B now (the bundle's status is kept), but B's register stays on its own.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT COUNT(*) FROM shifts WHERE status = 'OPEN'")).toInt(), 2);
    ASSERT_TRUE(b.getActiveShift());
    EXPECT_EQ(b.getActiveShift()->id, own);
    EXPECT_EQ(b.getActiveShift()->cashierName, QStringLiteral("Ben of B"));

    // After a restart too (the answer comes from the file), and a second merge changes nothing.
    const QString path = target->path();
    target.reset();
    target = DatabaseHelper::openAt(path);
    importer().mergeImportBundle(fromA, false);
    ASSERT_TRUE(ShiftRepository(*target).getActiveShift());
    EXPECT_EQ(ShiftRepository(*target).getActiveShift()->id, own);
}

TEST_F(TwoTillsTest, WithoutAShiftOfItsOwnTheGateAsksForOne)
{
    const QByteArray fromA = deviceAWithOpenShift();
    importer().mergeImportBundle(fromA, false);
    EXPECT_FALSE(ShiftRepository(*target).getActiveShift());
    // The device's own shift opened afterwards is the active one; A's own merge of its shift
    // back (matched, not added) keeps A on its shift.
    const qint64 own = ShiftRepository(*target).startShift(QStringLiteral("Ben"), QString(), 0);
    EXPECT_EQ(ShiftRepository(*target).getActiveShift()->id, own);
    const QByteArray fromB = importer().exportBundle(TransferScope::full, false).bytes;
    const auto aShift = ShiftRepository(source()).getActiveShift();
    exporter().mergeImportBundle(fromB, false);
    ASSERT_TRUE(ShiftRepository(source()).getActiveShift());
    EXPECT_EQ(ShiftRepository(source()).getActiveShift()->id, aShift->id);
}

TEST_F(TwoTillsTest, ResettingTransactionsForgetsReceivedShifts)
{
    importer().mergeImportBundle(deviceAWithOpenShift(), false);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT COUNT(*) FROM received_shifts")).toInt(), 1);
    // The reset works on the shared database: merge into it from the target's side.
    DataBundleService(source(), sourceMedia).mergeImportBundle(importer().exportBundle(TransferScope::full, false).bytes,
                                                               false);
    DatabaseHelper::instance().resetTransactionData();
    EXPECT_EQ(source().scalar(QStringLiteral("SELECT COUNT(*) FROM received_shifts")).toInt(), 0);
    EXPECT_EQ(source().scalar(QStringLiteral("SELECT COUNT(*) FROM shifts")).toInt(), 0);
}

} // namespace
} // namespace tavrin::test
