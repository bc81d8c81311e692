/*
 * Converts partners between database rows and the Partner struct. The name is read through
 * requireText, while id, contact and notes go through the optional readers and are written back as
 * nullable values; the active flag is written as 1 or 0.
 */
#include "partner.h"

#include "core/database/row_reader.h"

namespace tavrin {

using namespace rowread;

Partner Partner::fromMap(const Row& row)
{
    Partner p;
    p.id = optInt(row, QStringLiteral("id"));
    p.name = requireText(row, QStringLiteral("name"));
    p.contact = optText(row, QStringLiteral("contact"));
    p.notes = optText(row, QStringLiteral("notes"));
    p.isActive = flag(row, QStringLiteral("is_active"));
    return p;
}

OrderedMap Partner::toMap() const
{
    return {
        {QStringLiteral("id"), nullable(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("contact"), nullable(contact)},
        {QStringLiteral("notes"), nullable(notes)},
        {QStringLiteral("is_active"), isActive ? 1 : 0},
    };
}

} // namespace tavrin
