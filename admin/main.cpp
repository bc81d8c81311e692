// tavrin-admin: backups and merges of a shop's data without opening the program.
//   tavrin-admin export [--scope full|catalog] [--settings] [-o FILE] [--db PATH]
//   tavrin-admin inspect FILE
//   tavrin-admin merge FILE [--settings] [--db PATH]
//   tavrin-admin demo [--large] [--db PATH]
//   tavrin-admin share [--scope full|catalog] [--settings] [--db PATH]
//   tavrin-admin receive HOST PORT PIN [--settings] [--db PATH]
//   tavrin-admin catalog import FILE [--dry-run] [--db PATH]
//   tavrin-admin catalog export [-o FILE] [--db PATH]
//   tavrin-admin report --from DATE --to DATE (--csv FILE | --xlsx FILE) [--db PATH]
//   tavrin-admin backup [--to FOLDER] [--db PATH]
//   tavrin-admin audit [--from DATE] [--to DATE] [--csv] [--db PATH]
//   tavrin-admin audit verify [--db PATH]
//   tavrin-admin staff list [--db PATH]
//   tavrin-admin staff reset-owner [--name NAME] [--db PATH]
// Exit code 0 on success; otherwise one line of English on stderr.
#include "demo_shop.h"
#include "spreadsheet_commands.h"
#include "staff_commands.h"
#include "terminal.h"
#include "transfer_commands.h"

#include "core/audit/audit_log.h"
#include "core/audit/transfer_audit.h"
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/platform/async.h"
#include "features/data_transfer/services/data_bundle_service.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace tavrin;

// Printed to stdout for --help and to stderr after a UsageError. A new command or option has to be
// added here as well as in parse() and in the dispatch in main().
const char* const kUsage =
    "usage: tavrin-admin export [--scope full|catalog] [--settings] [-o FILE] [--db PATH]\n"
    "       tavrin-admin inspect FILE\n"
    "       tavrin-admin merge FILE [--settings] [--db PATH]\n"
    "       tavrin-admin demo [--large] [--db PATH]\n"
    "       tavrin-admin share [--scope full|catalog] [--settings] [--db PATH]\n"
    "       tavrin-admin receive HOST PORT PIN [--settings] [--db PATH]\n"
    "       tavrin-admin catalog import FILE [--dry-run] [--db PATH]\n"
    "       tavrin-admin catalog export [-o FILE] [--db PATH]\n"
    "       tavrin-admin report --from YYYY-MM-DD --to YYYY-MM-DD (--csv FILE | --xlsx FILE) [--db PATH]\n"
    "       tavrin-admin backup [--to FOLDER] [--db PATH]\n"
    "       tavrin-admin audit [--from DATE] [--to DATE] [--csv] [--db PATH]\n"
    "       tavrin-admin audit verify [--db PATH]\n"
    "       tavrin-admin staff list [--db PATH]\n"
    "       tavrin-admin staff reset-owner [--name NAME] [--db PATH]   (the new PIN on standard input, twice)\n";

// A mistake on the command line (exit code 2, with the usage).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using admin::out;

// Ctrl-C (or SIGTERM) during a long export or merge: the work stops at its next step, rolls back
// and removes its temporary files, instead of dying and leaving them for the next start.
class StopRequest {
public:
    // Clears a request left by an earlier object, then takes over the signals. The flag is static
    // because a signal handler receives no object, so only one StopRequest should be alive at a
    // time.
    StopRequest()
    {
        s_requested = false;
#ifdef Q_OS_WIN
        SetConsoleCtrlHandler(&StopRequest::consoleHandler, TRUE);
#else
        std::signal(SIGINT, &StopRequest::handler);
        std::signal(SIGTERM, &StopRequest::handler);
#endif
    }
    // Puts the default handling back, so Ctrl-C ends the program at once again. The flag is left
    // as it is: main() reads it in its catch block, after the stack has unwound and this object is
    // gone.
    ~StopRequest()
    {
#ifdef Q_OS_WIN
        SetConsoleCtrlHandler(&StopRequest::consoleHandler, FALSE);
#else
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
#endif
    }
    static bool requested() { return s_requested; }

private:
#ifdef Q_OS_WIN
    // Windows calls this on a thread of its own, which is why the flag is atomic. Returning TRUE
    // marks Ctrl-C as handled; with FALSE the next handler would run, and the default one ends the
    // process.
    static BOOL WINAPI consoleHandler(DWORD)
    {
        s_requested = true;
        return TRUE;
    }
#else
    static void handler(int) { s_requested = true; }
#endif
    static inline std::atomic<bool> s_requested{false};
};

// "Exporting... 42%" rewritten in place on a terminal; nothing when stderr is a file or pipe.
// Its control turns a stop request into a cancel, which the work sees at its next step.
class TerminalProgress {
public:
    // The callback captures this, so the object must stay where it was built and must not be
    // copied or moved. The label is kept as a pointer and has to outlive the object; the callers
    // pass literals.
    explicit TerminalProgress(const char* label)
        : m_label(label), m_on(admin::isTerminal(stderr)),
          m_control(m_token, [this](qint64 done, qint64 total) { report(done, total); })
    {
    }
    ~TerminalProgress() { finish(); }
    TaskControl& control() { return m_control; }
    // Ends the progress line so that the next output starts on a line of its own. Resetting m_last
    // makes a second call do nothing, which lets the destructor call it too; after an exception
    // that is the only call.
    void finish()
    {
        if (m_on && m_last >= 0) {
            std::fputc('\n', stderr);
            m_last = -1;
        }
    }

private:
    void report(qint64 done, qint64 total)
    {
        // Checked before the terminal test, so a stop also works when stderr goes to a file. The
        // request is noticed only when the work reports progress.
        if (StopRequest::requested())
            m_token.cancel();
        // A total of zero or less shows nothing and avoids a division by zero.
        if (m_on && total > 0) {
            const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
            // Writes only when the whole percentage changes: 3 of 7 gives 42, and further reports
            // at 42 print nothing. The fixed width of three digits lets the new text cover the old
            // one after the carriage return.
            if (percent != m_last) {
                m_last = percent;
                std::fprintf(stderr, "\r%s %3d%%", m_label, percent);
                std::fflush(stderr);
            }
        }
    }

    const char* m_label;
    bool m_on;
    // The percentage last printed, or -1 while no progress line is open.
    int m_last = -1;
    // Must be declared before m_control, which is constructed from it; members are initialised in
    // the order of their declaration.
    CancelToken m_token;
    TaskControl m_control;
};

// Holds the options of all commands together. parse() does not check that an option belongs to the
// command, and a command ignores the fields it does not read.
struct Options {
    QString command;
    QStringList positional;
    QString scope = QStringLiteral("full");
    bool settings = false;
    bool large = false;
    QString output;
    QString db;
    bool dryRun = false;
    // A date for report and audit but a folder for backup, so parse() keeps the raw text and
    // leaves its meaning to the command.
    QString to;
    QString from;
    QString csv;
    QString xlsx;
    bool csvFlag = false; // audit --csv (a switch; report --csv takes a file)
    QString name;
};

// Used by audit, where a date may be left out; the caller tests for empty text first. A day that
// does not exist, such as 2025-02-30, is refused as well.
QDate parseDate(const QString& option, const QString& text)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        throw UsageError(QStringLiteral("%1 is a date like 2025-01-31").arg(option).toStdString());
    return d;
}

// Takes the first argument as the command, whatever it looks like. With "--db shop.db export" the
// command becomes "--db" and main() reports it as unknown, so options have to follow the command.
Options parse(const QStringList& args)
{
    Options o;
    if (args.isEmpty())
        throw UsageError("a command is needed");
    o.command = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Returns the argument after the option and moves i onto it, so the loop does not read it
        // a second time. The next argument is taken even when it starts with a dash.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(a).toStdString());
            return args.at(++i);
        };
        if (a == QLatin1String("--scope")) {
            o.scope = value();
            // Checked here so that TransferScope::fromWire gets one of these two words or the
            // default, full.
            if (o.scope != QLatin1String("full") && o.scope != QLatin1String("catalog"))
                throw UsageError("--scope is full or catalog");
        } else if (a == QLatin1String("--settings")) {
            o.settings = true;
        } else if (a == QLatin1String("--large")) {
            o.large = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            o.output = value();
        } else if (a == QLatin1String("--db")) {
            o.db = value();
        } else if (a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("--to")) {
            o.to = value();
        } else if (a == QLatin1String("--from")) {
            // The audit form of --csv below must be tested before the general one, which would
            // take the next argument as a file name. This works because the command is known
            // before any option is read.
            o.from = value();
        } else if (a == QLatin1String("--csv") && o.command == QLatin1String("audit")) {
            o.csvFlag = true;
        } else if (a == QLatin1String("--csv")) {
            o.csv = value();
        } else if (a == QLatin1String("--xlsx")) {
            o.xlsx = value();
        } else if (a == QLatin1String("--name")) {
            o.name = value();
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            throw UsageError(QStringLiteral("unknown option %1").arg(a).toStdString());
        } else {
            // A single dash also ends up here, because the unknown-option test asks for more than
            // one character.
            o.positional << a;
        }
    }
    return o;
}

// The program's database, or the file given with --db.
struct Store {
    // Set only for a file opened with --db. Otherwise it stays null, because the program's
    // database belongs to DatabaseHelper.
    std::unique_ptr<SqliteDatabase> own;
    // Points to the database in use and does not own it. With --db it is valid only as long as
    // this Store, so each command keeps its Store as a local until it is done.
    SqliteDatabase* db = nullptr;
    explicit Store(const QString& path)
    {
        if (path.isEmpty()) {
            db = &DatabaseHelper::instance().database();
        } else {
            own = DatabaseHelper::openAt(QFileInfo(path).absoluteFilePath());
            db = own.get();
        }
    }
    DataBundleService service() const { return DataBundleService(*db, DataBundleService::getMediaDir()); }
};

void printManifest(const TransferManifest& m)
{
    out(QStringLiteral("Format version:    %1").arg(m.formatVersion));
    out(QStringLiteral("App version:       %1").arg(m.appVersion));
    out(QStringLiteral("Exported at:       %1").arg(m.exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    out(QStringLiteral("Source device:     %1").arg(m.sourceDevice));
    out(QStringLiteral("Scope:             %1").arg(m.scope.wire()));
    out(QStringLiteral("Includes settings: %1").arg(m.includesSettings ? QStringLiteral("yes") : QStringLiteral("no")));
    out(QStringLiteral("Products:          %1").arg(m.products));
    out(QStringLiteral("Partners:          %1").arg(m.partners));
    out(QStringLiteral("Rules:             %1").arg(m.rules));
    out(QStringLiteral("Shifts:            %1").arg(m.shifts));
    out(QStringLiteral("Sales:             %1").arg(m.sales));
    out(QStringLiteral("Media files:       %1").arg(m.media));
}

// Exports to target, gives the file its final name if -o was absent, and prints the manifest. The
// argument check comes first, so a mistyped command does not open the database.
int runExport(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError("export takes no file argument (use -o FILE)");
    // The same scope goes into the export and into the suggested file name.
    const TransferScope scope = TransferScope::fromWire(o.scope);
    Store store(o.db);
    // Without -o the file gets its suggested name in the current folder, once its time is known.
    const QString target = o.output.isEmpty() ? QDir::current().filePath(QStringLiteral(".tavrin-export.tvrn.part"))
                                              : QFileInfo(o.output).absoluteFilePath();
    StopRequest stop;
    TerminalProgress progress("Exporting");
    const TransferManifest m = store.service().exportBundleToFile(target, scope, o.settings, progress.control());
    // Called here and not left to the destructor, so that the progress line is closed before the
    // results are printed.
    progress.finish();
    QString written = target;
    if (o.output.isEmpty()) {
        // The suggested name contains the export time, which is known only from the returned
        // manifest; that is why the bundle was written under a temporary name.
        written = QDir::current().filePath(DataBundleService::bundleFileName(scope, m.exportedAt));
        // QFile::rename does not replace an existing file, so one with the same name is removed
        // first. The result is ignored because usually there is none; a file that could not be
        // removed makes the rename fail and raises the error below.
        QFile::remove(written);
        if (!QFile::rename(target, written))
            throw AppError(QStringLiteral("Cannot name the bundle %1").arg(written));
    }
    out(QStringLiteral("Wrote %1").arg(QDir::toNativeSeparators(written)));
    printManifest(m);
    return 0;
}

// Reads the bundle without a Store, so this command takes no notice of --db.
int runInspect(const Options& o)
{
    if (o.positional.size() != 1)
        throw UsageError("inspect needs one FILE");
    printManifest(DataBundleService().inspectBundleFile(o.positional.first()));
    return 0;
}

int runMerge(const Options& o)
{
    if (o.positional.size() != 1)
        throw UsageError("merge needs one FILE");
    Store store(o.db);
    StopRequest stop;
    TerminalProgress progress("Merging");
    const MergeImportResult r = store.service().mergeImportBundleFile(o.positional.first(), o.settings,
                                                                      progress.control());
    progress.finish();
    // Reached only when the merge has returned, so a merge that throws leaves no entry from this
    // call.
    recordMerge(*store.db, o.positional.first(), r);
    out(QStringLiteral("Products added:    %1").arg(r.productsAdded));
    out(QStringLiteral("Products updated:  %1").arg(r.productsUpdated));
    out(QStringLiteral("Partners added:    %1").arg(r.partnersAdded));
    out(QStringLiteral("Partners updated:  %1").arg(r.partnersUpdated));
    out(QStringLiteral("Rules added:       %1").arg(r.rulesAdded));
    out(QStringLiteral("Rules updated:     %1").arg(r.rulesUpdated));
    out(QStringLiteral("Shifts added:      %1").arg(r.shiftsAdded));
    out(QStringLiteral("Shifts matched:    %1").arg(r.shiftsMatched));
    out(QStringLiteral("Sales added:       %1").arg(r.salesAdded));
    out(QStringLiteral("Sales skipped:     %1").arg(r.salesSkipped));
    out(QStringLiteral("Media imported:    %1").arg(r.mediaImported));
    out(QStringLiteral("Settings applied:  %1").arg(r.settingsApplied ? QStringLiteral("yes") : QStringLiteral("no")));
    return 0;
}

int runAuditCommand(const Options& o)
{
    Store store(o.db);
    // Compares the whole list, so "audit verify" followed by another word is refused below instead
    // of being run as verify.
    if (o.positional == QStringList{QStringLiteral("verify")})
        return admin::runAuditVerify(*store.db);
    if (!o.positional.isEmpty())
        throw UsageError("audit takes --from, --to and --csv, or verify");
    // Missing text becomes an empty optional, so either end of the period can be left open; given
    // text has to be a valid date.
    const auto date = [](const QString& text, const char* option) {
        return text.isEmpty() ? std::optional<QDate>() : std::optional<QDate>(parseDate(QLatin1String(option), text));
    };
    return admin::runAudit(*store.db, date(o.from, "--from"), date(o.to, "--to"), o.csvFlag);
}

int runStaffCommand(const Options& o)
{
    if (o.positional.size() != 1)
        throw UsageError("staff needs list or reset-owner");
    Store store(o.db);
    if (o.positional.first() == QLatin1String("list"))
        return admin::runStaffList(*store.db);
    // The name is passed on as given and is empty without --name.
    if (o.positional.first() == QLatin1String("reset-owner"))
        return admin::runResetOwner(*store.db, o.name);
    throw UsageError("staff needs list or reset-owner");
}

int runDemo(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError("demo takes no file argument");
    Store store(o.db);
    const DemoShopSummary s = fillDemoShop(*store.db, o.large);
    // Counts the active products in the whole database, including those that were there before,
    // while the summary's figures cover this run only.
    const qint64 active = store.db->scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE is_active = 1")).toLongLong();
    out(QStringLiteral("%1: %2 active products (%3 new), %4 new partners with %5 rules, %6 shifts and %7 sales "
                       "(%8 voided) added")
            .arg(QDir::toNativeSeparators(store.db->path()))
            .arg(active)
            .arg(s.productsAdded)
            .arg(s.partnersAdded)
            .arg(s.rulesAdded)
            .arg(s.shiftsAdded)
            .arg(s.salesAdded)
            .arg(s.salesVoided));
    return 0;
}

// Brackets the share with a started and a stopped entry in the audit log, with one entry in
// between for each wrong PIN that runShare reports through the callback.
int runShare(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError("share takes no file argument");
    Store store(o.db);
    DataBundleService service = store.service();
    recordShare(*store.db, AuditAction::kShareStarted, {{QStringLiteral("scope"), o.scope}});
    SqliteDatabase& db = *store.db;
    // The callback holds a reference to the database, which the local Store keeps open until
    // runShare has returned.
    const int rc = admin::runShare(service, TransferScope::fromWire(o.scope), o.settings, [&db](const QString& address) {
        recordShare(db, AuditAction::kShareWrongPin, {{QStringLiteral("address"), address}});
    });
    // Exit 3: the share ended itself after too many wrong PINs.
    recordShare(*store.db, AuditAction::kShareStopped,
                rc == 3 ? QJsonObject{{QStringLiteral("reason"), QStringLiteral("wrong PINs")}} : QJsonObject{});
    return rc;
}

// Receives a bundle from another device and merges it. The arguments are checked before the
// database is opened.
int runReceive(const Options& o)
{
    if (o.positional.size() != 3)
        throw UsageError("receive needs HOST PORT PIN");
    bool ok = false;
    // Base 10 is given explicitly, so a form such as 0x50 is refused, as is text after the number.
    const int port = o.positional.at(1).toInt(&ok, 10);
    if (!ok || port <= 0 || port > 65535)
        throw UsageError("PORT is a number from 1 to 65535");
    Store store(o.db);
    DataBundleService service = store.service();
    MergeImportResult merged;
    const int rc = admin::runReceive(service, o.positional.at(0), port, o.positional.at(2), o.settings, &merged);
    // Logged only on success, with the sender written as HOST:PORT; the PIN is left out of the
    // entry.
    if (rc == 0)
        recordMerge(*store.db, QStringLiteral("%1:%2").arg(o.positional.at(0)).arg(port), merged);
    return rc;
}

int runCatalog(const Options& o)
{
    // value(0) gives an empty string when no word follows, where at(0) would require one. The
    // empty string matches neither branch and ends in the usage error below.
    const QString sub = o.positional.value(0);
    Store store(o.db);
    if (sub == QLatin1String("import")) {
        if (o.positional.size() != 2)
            throw UsageError("catalog import needs one FILE");
        return admin::runCatalogImport(*store.db, o.positional.at(1), o.dryRun);
    }
    if (sub == QLatin1String("export")) {
        if (o.positional.size() != 1)
            throw UsageError("catalog export takes no file argument (use -o FILE)");
        return admin::runCatalogExport(*store.db, o.output);
    }
    throw UsageError("catalog needs import or export");
}

// Empty text is not a valid date either, which makes --from and --to required for report. The
// audit command allows a missing date and therefore uses parseDate() after a test of its own.
QDate dateOption(const QString& text, const char* name)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        throw UsageError(QStringLiteral("%1 needs a date as YYYY-MM-DD").arg(QLatin1String(name)).toStdString());
    return d;
}

int runReport(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError("report takes no file argument (use --csv FILE or --xlsx FILE)");
    const QDate from = dateOption(o.from, "--from");
    const QDate to = dateOption(o.to, "--to");
    // Equal dates pass, so a report can cover a single day.
    if (from > to)
        throw UsageError("--from is after --to");
    // True when both are missing and when both are given, so exactly one output file gets through.
    if (o.csv.isEmpty() == o.xlsx.isEmpty())
        throw UsageError("report needs one of --csv FILE and --xlsx FILE");
    Store store(o.db);
    return admin::runReportExport(*store.db, from, to, o.csv, o.xlsx);
}

int runBackup(const Options& o)
{
    if (!o.positional.isEmpty())
        throw UsageError("backup takes no file argument (use --to FOLDER)");
    Store store(o.db);
    // The last argument tells runBackup whether the database was named with --db. An absent --to
    // is passed as empty text.
    return admin::runBackup(*store.db, o.to, !o.db.isEmpty());
}

} // namespace

// Exit codes: 0 for success, 1 for a failure, 2 for a wrong command line and 130 after a stop
// request. Some commands return a code of their own, such as 3 from share.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rows of the activity log written from here name the tool, not a person.
    tavrin::AuditActor::setSession({QStringLiteral("tavrin-admin"), QString()});
    QStringList args = app.arguments();
    // Drops the program's name, so that the command is first.
    args.removeFirst();
    try {
        // Help is recognised only as the first argument. Asked for, it goes to stdout with code 0;
        // a call without arguments gets the same text on stderr with code 2.
        if (args.isEmpty() || args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help")) {
            std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
            return args.isEmpty() ? 2 : 0;
        }
        const Options o = parse(args);
        // What a killed run of this tool or the program left behind goes first.
        try {
            // A failed cleanup must not keep the requested command from running, so its errors are
            // dropped. It runs after parse(), so a wrong option ends the program before any file
            // is touched.
            DataBundleService::sweepLeftovers();
        } catch (const std::exception&) {
        }
        if (o.command == QLatin1String("export"))
            return runExport(o);
        if (o.command == QLatin1String("inspect"))
            return runInspect(o);
        if (o.command == QLatin1String("merge"))
            return runMerge(o);
        if (o.command == QLatin1String("demo"))
            return runDemo(o);
        if (o.command == QLatin1String("share"))
            return runShare(o);
        if (o.command == QLatin1String("receive"))
            return runReceive(o);
        if (o.command == QLatin1String("catalog"))
            return runCatalog(o);
        if (o.command == QLatin1String("report"))
            return runReport(o);
        if (o.command == QLatin1String("backup"))
            return runBackup(o);
        if (o.command == QLatin1String("audit"))
            return runAuditCommand(o);
        if (o.command == QLatin1String("staff"))
            return runStaffCommand(o);
        // Command names are checked only here, so a mistyped one gets past parse() and the cleanup
        // first.
        throw UsageError(QStringLiteral("unknown command %1").arg(o.command).toStdString());
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception, which would otherwise catch
        // UsageError too and lose the usage text and code 2.
        std::fprintf(stderr, "tavrin-admin: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        // The flag, not the type of the exception, tells a stopped run from a failed one. 130 is
        // what shells report for a program ended by Ctrl-C: 128 plus signal number 2.
        if (StopRequest::requested()) {
            std::fprintf(stderr, "\ntavrin-admin: stopped; nothing was written.\n");
            return 130;
        }
        // One line: a message with line breaks is folded.
        std::fprintf(stderr, "tavrin-admin: %s\n", QString::fromUtf8(e.what()).simplified().toUtf8().constData());
        return 1;
    }
}
