/*
 * Prints the activity log and the staff list, checks the log's chain, and resets the owner's PIN
 * from standard input. The reading and the rules belong to the audit log, the staff repository and
 * the PIN hash; the code here formats rows and turns results into exit codes. PIN entry goes
 * through one helper that prompts on stderr, so stdout carries only results, and that also accepts
 * piped input.
 */
#include "staff_commands.h"

#include "terminal.h"

#include "core/audit/audit_log.h"
#include "core/database/sqlite_database.h"
#include "core/errors.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/pin_hash.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
// Windows has these two calls under underscored names; the mapping lets the code below use one
// spelling.
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace tavrin::admin {

namespace {

// Turns the terminal's echo off while it lives, so a typed PIN does not show.
class NoEcho {
public:
    NoEcho()
    {
#ifndef Q_OS_WIN
        // Input from a pipe or a file has no echo to turn off, so m_on stays false and the
        // destructor leaves the stream alone.
        if (isatty(fileno(stdin)) && tcgetattr(fileno(stdin), &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            m_on = tcsetattr(fileno(stdin), TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~NoEcho()
    {
#ifndef Q_OS_WIN
        if (m_on) {
            tcsetattr(fileno(stdin), TCSANOW, &m_saved);
            // The user's Enter was not echoed either, so the line break is written here; otherwise
            // the next output would run on behind the prompt.
            std::fputc('\n', stderr);
        }
#endif
    }

private:
#ifndef Q_OS_WIN
    termios m_saved{};
#endif
    bool m_on = false;
};

QString readPin(const char* prompt)
{
    if (isatty(fileno(stdin))) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    // Lives until the function returns, so echo comes back on the exception path as well.
    const NoEcho quiet;
    std::string line;
    // Takes one line a call, so a script resetting the owner has to pipe the PIN on two lines.
    if (!std::getline(std::cin, line))
        throw AppError(QStringLiteral("No PIN was given on standard input."));
    QString pin = QString::fromStdString(line).trimmed();
    std::fill(line.begin(), line.end(), '\0');
    return pin;
}

} // namespace

int runAudit(SqliteDatabase& db, std::optional<QDate> from, std::optional<QDate> to, bool csv)
{
    AuditFilter filter;
    filter.from = from;
    filter.to = to;
    if (csv)
        out(AuditLog::csvHeader());
    AuditLog::read(db, filter, [&](const AuditEntry& e) {
        if (csv) {
            out(AuditLog::csvLine(e));
            return;
        }
        QString who = e.person.isEmpty() ? QStringLiteral("-") : e.person;
        if (!e.approvedBy.isEmpty())
            who += QStringLiteral(" (approved by %1)").arg(e.approvedBy);
        // The id goes in first and the five texts together in one arg() call, so a "%3" inside a
        // target or the details is printed as it is and not filled in. The time is cut to 19
        // characters: "2024-05-01T09:30:00.123" becomes "2024-05-01 09:30:00".
        out(QStringLiteral("%1  %2  %3  %4  %5  %6")
                .arg(e.id)
                .arg(e.createdAt.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), who, e.action,
                     e.target.isEmpty() ? QStringLiteral("-") : e.target, e.details));
    });
    return 0;
}

int runAuditVerify(SqliteDatabase& db)
{
    const AuditVerifyResult r = AuditLog::verify(db);
    if (r.ok) {
        out(QStringLiteral("The activity log is whole: %1 rows.").arg(r.rows));
        return 0;
    }
    out(QStringLiteral("%1 First broken row: %2 (%3).").arg(AuditLog::kBrokenText).arg(r.firstBrokenId).arg(r.reason));
    return 1;
}

int runStaffList(SqliteDatabase& db)
{
    StaffRepository repo(db);
    out(QStringLiteral("Staff and PINs: %1").arg(repo.isEnabled() ? QStringLiteral("on") : QStringLiteral("off")));
    for (const StaffMember& m : repo.list())
        out(QStringLiteral("%1  %2  %3  %4")
                .arg(m.id)
                .arg(m.name, StaffRoleCode::label(m.role),
                     m.active ? QStringLiteral("active") : QStringLiteral("inactive")));
    return 0;
}

int runResetOwner(SqliteDatabase& db, const QString& name)
{
    const QString pin = readPin("New owner PIN (4-8 digits): ");
    // Checked before the second prompt, so an unusable PIN is not asked for twice. The repository
    // is reached only after both checks pass.
    if (!PinHash::isValid(pin))
        throw AppError(PinHash::kInvalidPin);
    if (readPin("Type it again: ") != pin)
        throw AppError(QStringLiteral("The two PINs differ; nothing was changed."));
    const QString owner = StaffRepository(db).resetOwner(pin, name);
    out(QStringLiteral("The owner PIN of %1 was reset.").arg(owner));
    return 0;
}

} // namespace tavrin::admin
