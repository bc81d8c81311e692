// The merge import: pictures staged into the media folder (on a thread of their own), data.json
// streamed through a SAX reader with each row applied as it arrives, inside one transaction;
// then the settings.
#include "bundle_archive.h"
#include "bundle_limits.h"
#include "bundle_row_applier.h"
#include "bundle_tables.h"
#include "core/database/sqlite_database.h"
#include "core/errors.h"
#include "core/platform/private_files.h"
#include "core/platform/async.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "data_bundle_service.h"
#include "json_sax_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace tavrin {

using namespace bundle;
using namespace bundle_merge_detail;

namespace {

// Which tables are applied: a table waits until every table before it in the apply order is
// done, so a data.json with its keys in another order is read again (without holding rows).
struct PassPlan {
    bool applied[TableCount] = {};
    bool present[TableCount] = {};
    bool everythingSeen = false; // after the first pass: absent tables are known

    bool canApply(int t) const
    {
        if (applied[t])
            return false;
        for (int u = 0; u < t; ++u)
            if (!applied[u] && (!everythingSeen || present[u]))
                return false;
        return true;
    }
    bool done() const
    {
        for (bool a : applied)
            if (!a)
                return false;
        return true;
    }
};

using SettingsBlock = std::map<std::string, Val>;

// SAX events of data.json: the top object, its table arrays and their row objects. Anything
// else is skipped; a value of the wrong kind where a list or row is expected is refused.
class DataJsonHandler {
public:
    DataJsonHandler(RowApplier& applier, PassPlan& plan, bool captureSettings,
                    std::optional<SettingsBlock>& store, std::optional<SettingsBlock>& payment)
        : m_applier(applier), m_plan(plan), m_capture(captureSettings), m_store(store), m_payment(payment)
    {
    }

    bool null() { return scalar(Val::Null); }
    bool boolean(bool v)
    {
        m_val.b = v;
        return scalar(Val::Bool);
    }
    bool number_integer(std::int64_t v)
    {
        m_val.i = v;
        return scalar(Val::Int);
    }
    bool number_unsigned(std::uint64_t v)
    {
        if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            m_val.i = std::int64_t(v);
            return scalar(Val::Int);
        }
        m_val.d = double(v);
        return scalar(Val::Float);
    }
    bool number_float(double v, const std::string&)
    {
        m_val.d = v;
        return scalar(Val::Float);
    }
    bool string(std::string& v)
    {
        m_val.s.swap(v);
        return scalar(Val::Str);
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k)
    {
        if (m_skip)
            return true;
        if (m_depth == 1) {
            m_top = Top::Unknown;
            for (int t = 0; t < TableCount; ++t)
                if (k == kTables[t].name) {
                    m_top = Top::Table;
                    m_table = Table(t);
                }
            if (k == kStoreSettingsKey)
                m_top = Top::Store;
            else if (k == kPaymentSettingsKey)
                m_top = Top::Payment;
        } else if (m_depth == 2 && m_settings) {
            m_settingsKey.swap(k);
        } else if (m_depth == 3) {
            m_column = -1;
            const BundleTable& layout = kTables[m_table];
            // Keys come in the written order: the one after the last is tried first.
            const std::size_t next = std::size_t(m_lastColumn + 1);
            if (next < layout.columnCount && k == layout.columns[next]) {
                m_column = int(next);
            } else {
                for (std::size_t c = 0; c < layout.columnCount; ++c)
                    if (k == layout.columns[c]) {
                        m_column = int(c);
                        break;
                    }
            }
            if (m_column >= 0)
                m_lastColumn = m_column;
        }
        return true;
    }

private:
    enum class Top { Unknown, Table, Store, Payment };

    bool scalar(Val::Kind kind)
    {
        if (m_skip)
            return true;
        switch (m_depth) {
        case 0:
            throw FormatError(BundleLimits::kDataNotObjectMessage);
        case 1:
            if (m_top == Top::Table) {
                if (kind != Val::Null)
                    notAList(m_table);
                // A null list is an empty one.
                m_plan.present[m_table] = true;
                if (m_plan.canApply(m_table))
                    m_plan.applied[m_table] = true;
            }
            return true;
        case 2:
            if (m_settings) {
                if (m_capture) {
                    Val& slot = (**m_settings)[m_settingsKey];
                    slot.kind = kind;
                    slot.b = m_val.b;
                    slot.i = m_val.i;
                    slot.d = m_val.d;
                    slot.s.swap(m_val.s);
                }
                return true;
            }
            rowNotAnObject(m_table);
        case 3:
            if (m_applying && m_column >= 0) {
                Val& slot = m_row[m_column];
                slot.kind = kind;
                slot.b = m_val.b;
                slot.i = m_val.i;
                slot.d = m_val.d;
                if (kind == Val::Str)
                    slot.s.swap(m_val.s);
            }
            return true;
        default:
            return true;
        }
    }

    bool open(bool object)
    {
        if (m_skip) {
            if (++m_skip + m_depth > BundleLimits::kMaxRowDepth)
                throw FormatError(BundleLimits::kDataTooDeepMessage);
            return true;
        }
        switch (m_depth) {
        case 0:
            if (!object)
                throw FormatError(BundleLimits::kDataNotObjectMessage);
            m_depth = 1;
            return true;
        case 1:
            if (m_top == Top::Table) {
                if (object)
                    notAList(m_table);
                m_plan.present[m_table] = true;
                m_applying = m_plan.canApply(m_table);
                m_depth = 2;
                return true;
            }
            if (object && (m_top == Top::Store || m_top == Top::Payment)) {
                std::optional<SettingsBlock>& block = m_top == Top::Store ? m_store : m_payment;
                if (m_capture)
                    block.emplace(); // the last block of a repeated key counts
                m_settings = &block;
                m_depth = 2;
                return true;
            }
            m_skip = 1;
            return true;
        case 2:
            if (m_settings) {
                m_skip = 1; // nested values inside a settings block mean nothing
                return true;
            }
            if (!object)
                rowNotAnObject(m_table);
            if (m_applying)
                for (Val& v : m_row)
                    v.kind = Val::Missing;
            m_lastColumn = -1;
            m_depth = 3;
            return true;
        default:
            // A list or object as a column's value.
            if (m_applying && m_column >= 0)
                notANumberOrText();
            m_skip = 1;
            return true;
        }
    }

    [[noreturn]] void notANumberOrText()
    {
        throw FormatError(BundleLimits::kInvalidPrefix
                          + QStringLiteral("\"%1\" in \"%2\" is not a single value.")
                                .arg(columnText(m_table, m_column), tableText(m_table)));
    }

    bool close()
    {
        if (m_skip) {
            --m_skip;
            return true;
        }
        switch (m_depth) {
        case 3:
            if (m_applying)
                m_applier.apply(m_table, m_row.data());
            m_depth = 2;
            return true;
        case 2:
            if (m_settings) {
                m_settings = nullptr;
            } else if (m_applying) {
                m_plan.applied[m_table] = true;
                m_applying = false;
            }
            m_depth = 1;
            return true;
        default:
            m_depth = 0;
            return true;
        }
    }

    RowApplier& m_applier;
    PassPlan& m_plan;
    const bool m_capture;
    std::optional<SettingsBlock>& m_store;
    std::optional<SettingsBlock>& m_payment;

    int m_depth = 0;
    int m_skip = 0;
    Top m_top = Top::Unknown;
    Table m_table = Products;
    bool m_applying = false;
    int m_column = -1;
    int m_lastColumn = -1;
    std::optional<SettingsBlock>* m_settings = nullptr;
    std::string m_settingsKey;
    Val m_val;
    std::array<Val, kMaxColumns> m_row;
};

// Pictures written under temporary names in the media folder; moved onto their own names just
// before the commit, deleted if the merge fails first. Which entries are taken is settled
// first (plan), so the rows can name the pictures while they are still being written.
class StagedMedia {
public:
    // Leftovers of a merge that was killed go first: nothing else ever removes them.
    explicit StagedMedia(QString dir) : m_dir(std::move(dir)) { private_files::sweepStaging(m_dir, BundleLimits::kStagingPrefix); }
    ~StagedMedia()
    {
        for (const File& f : m_files)
            if (!f.staged.isEmpty())
                QFile::remove(f.staged);
    }

    // Picks every safe media entry; returns entry name -> final path.
    std::unordered_map<std::string, std::string> plan(const BundleArchive& archive)
    {
        std::unordered_map<std::string, std::string> map;
        const QString prefix = QString::fromLatin1(kMediaPrefix.data(), qsizetype(kMediaPrefix.size()));
        for (const BundleArchive::Entry& e : archive.entries()) {
            if (e.isDirectory || !e.name.startsWith(prefix))
                continue;
            const QString last = e.name.mid(e.name.lastIndexOf(QLatin1Char('/')) + 1);
            if (!DataBundleService::isSafeMediaFileName(last))
                continue;
            const QString target = m_dir + QLatin1Char('/') + last;
            // The name is plain, so this only guards against a surprise in path handling.
            if (QFileInfo(target).absolutePath() != m_dir || QDir::cleanPath(target) != target)
                continue;
            m_files.push_back({QString(), target, &e});
            map[e.name.toStdString()] = target.toStdString();
        }
        return map;
    }
    bool empty() const { return m_files.empty(); }

    // Writes the planned pictures from `archive`, adding to `written` as bytes go out; stops
    // early (without an error) once `stop` is set.
    void write(BundleArchive& archive, std::atomic<qint64>& written, const std::atomic<bool>& stop)
    {
        for (File& f : m_files) {
            if (stop)
                return;
            QTemporaryFile tmp(m_dir + QLatin1Char('/') + BundleLimits::kStagingPrefix + private_files::processTag()
                               + QStringLiteral("XXXXXX"));
            tmp.setAutoRemove(false);
            if (!tmp.open())
                throw AppError(QStringLiteral("Cannot write in %1: %2").arg(m_dir, tmp.errorString()));
            f.staged = tmp.fileName();
            archive.readChunks(*f.entry, [&](const char* data, qint64 n) {
                if (stop)
                    return;
                if (tmp.write(data, n) != n)
                    throw AppError(QStringLiteral("Cannot write %1: %2").arg(f.target, tmp.errorString()));
                written += n;
            });
            if (!tmp.flush())
                throw AppError(QStringLiteral("Cannot write %1: %2").arg(f.target, tmp.errorString()));
            tmp.close();
        }
    }

    // Moves every staged picture onto its name (replacing the file there); returns how many.
    int commit()
    {
        int moved = 0;
        for (File& f : m_files) {
            std::error_code ec;
            std::filesystem::rename(std::filesystem::path(f.staged.toStdU16String()),
                                    std::filesystem::path(f.target.toStdU16String()), ec);
            if (ec)
                throw AppError(QStringLiteral("Cannot save the picture %1: %2")
                                   .arg(f.target, QString::fromStdString(ec.message())));
            f.staged.clear();
            ++moved;
        }
        return moved;
    }

private:
    struct File {
        QString staged;
        QString target;
        const BundleArchive::Entry* entry;
    };

    QString m_dir;
    std::vector<File> m_files;
};

// Writes the staged pictures on a thread of its own while data.json is read and applied: on a
// year's bundle the two take seconds each and need different things (the disk, SQLite). The
// writer reads its own twin of the archive. Destroying it stops and joins the thread.
class MediaWriter {
public:
    MediaWriter(StagedMedia& staged, const BundleArchive& archive)
    {
        if (staged.empty()) {
            m_done = true;
            return;
        }
        m_thread = std::thread([this, &staged, twin = archive.twin()] {
            try {
                staged.write(*twin, m_written, m_stop);
            } catch (...) {
                m_error = std::current_exception();
            }
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        });
    }
    ~MediaWriter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    qint64 written() const { return m_written; }

    // Waits for the last picture, calling `tick` every 50 ms (progress, cancel); rethrows the
    // writer's error.
    void finish(const std::function<void()>& tick)
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            tick();
            lock.lock();
        }
        lock.unlock();
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::thread m_thread;
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_error;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};

QString settingText(const SettingsBlock& block, const char* key, const QString& fallback)
{
    const auto it = block.find(key);
    return it != block.end() && it->second.kind == Val::Str ? QString::fromStdString(it->second.s) : fallback;
}

bool applySettings(const std::optional<SettingsBlock>& store, const std::optional<SettingsBlock>& payment,
                   const std::unordered_map<std::string, std::string>& media)
{
    bool applied = false;
    if (store) {
        // What the bundle leaves out stays as it is here.
        StoreSettings settings = StoreSettingsService::load();
        if (const auto it = store->find("logoPath"); it != store->end() && it->second.kind == Val::Str
                                                      && !it->second.s.empty()) {
            if (const auto m = media.find(it->second.s); m != media.end())
                settings.logoPath = QString::fromStdString(m->second);
        }
        if (const auto it = store->find("priorityResetLimit"); it != store->end()) {
            const Val& v = it->second;
            if (v.kind == Val::Int)
                settings.priorityResetLimit =
                    int(std::clamp<std::int64_t>(v.i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            else if (v.kind == Val::Float && std::isfinite(v.d))
                settings.priorityResetLimit = int(std::clamp(std::trunc(v.d), double(std::numeric_limits<int>::min()),
                                                             double(std::numeric_limits<int>::max())));
        }
        settings.address = settingText(*store, "address", settings.address);
        settings.phone = settingText(*store, "phone", settings.phone);
        settings.storeName = settingText(*store, "storeName", settings.storeName);
        settings.tagline = settingText(*store, "tagline", settings.tagline);
        StoreSettingsService::save(settings);
        applied = true;
    }
    if (payment) {
        PaymentSettingsService::save({settingText(*payment, "gcashName", QString()),
                                      settingText(*payment, "gcashNumber", QString()),
                                      settingText(*payment, "gcashQrData", QString()),
                                      settingText(*payment, "mayaName", QString()),
                                      settingText(*payment, "mayaNumber", QString()),
                                      settingText(*payment, "mayaQrData", QString())});
        applied = true;
    }
    return applied;
}

MergeImportResult mergeArchive(BundleArchive& archive, SqliteDatabase& db, const QString& mediaDir,
                               bool importSettings, TaskControl& control)
{
    const BundleArchive::Entry* data = archive.find(QString::fromLatin1(kDataEntry.data(), qsizetype(kDataEntry.size())));
    if (!data)
        throw FormatError(BundleLimits::kMissingDataMessage);

    // Progress in bytes: the pictures, then data.json.
    qint64 mediaBytes = 0;
    for (const auto& e : archive.entries())
        if (e.name.startsWith(QLatin1String("media/")))
            mediaBytes += e.size;
    const qint64 total = mediaBytes + data->size;
    StagedMedia staged(mediaDir);
    const auto media = staged.plan(archive);
    std::optional<SettingsBlock> store;
    std::optional<SettingsBlock> payment;
    MergeImportResult result;
    {
        MediaWriter writer(staged, archive);
        qint64 dataDone = 0;
        // Called at the start and after every chunk read (a quarter megabyte at most).
        auto report = [&] {
            control.setProgress(writer.written() + dataDone, total);
            control.throwIfCancelled();
        };
        report();
        result = db.transaction([&] {
            RowApplier applier(db.handle(), media, toIsoLocal(tavrin::now()).toStdString());
            PassPlan plan;
            for (int pass = 0; !plan.done(); ++pass) {
                if (pass > TableCount)
                    throw FormatError(BundleLimits::kDataUnreadableMessage);
                BundleArchive::EntryStream stream(archive, *data, [&](qint64 consumed) {
                    dataDone = consumed;
                    report();
                });
                DataJsonHandler handler(applier, plan, pass == 0, store, payment);
                if (!JsonSaxReader(stream).read(handler))
                    throw FormatError(BundleLimits::kDataUnreadableMessage);
                plan.everythingSeen = true;
                for (int t = 0; t < TableCount; ++t)
                    if (!plan.present[t])
                        plan.applied[t] = true;
            }
            // Every picture is on disk before the rows that name them are committed.
            writer.finish(report);
            MergeImportResult r = applier.result;
            r.mediaImported = staged.commit();
            return r;
        });
    }
    if (importSettings)
        result.settingsApplied = applySettings(store, payment, media);
    control.setProgress(total, total);
    return result;
}

} // namespace

MergeImportResult DataBundleService::mergeImportBundle(const QByteArray& bytes, bool importSettings)
{
    TaskControl idle(CancelToken(), {});
    return mergeImportBundle(bytes, importSettings, idle);
}

MergeImportResult DataBundleService::mergeImportBundle(const QByteArray& bytes, bool importSettings,
                                                       TaskControl& control)
{
    auto archive = BundleArchive::fromBytes(bytes);
    return mergeArchive(*archive, db(), mediaDir(), importSettings, control);
}

MergeImportResult DataBundleService::mergeImportBundleFile(const QString& path, bool importSettings)
{
    TaskControl idle(CancelToken(), {});
    return mergeImportBundleFile(path, importSettings, idle);
}

MergeImportResult DataBundleService::mergeImportBundleFile(const QString& path, bool importSettings,
                                                           TaskControl& control)
{
    auto archive = BundleArchive::fromFile(path);
    return mergeArchive(*archive, db(), mediaDir(), importSettings, control);
}

} // namespace tavrin
