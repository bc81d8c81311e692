/*
 * Builds small English phrases from a count or a word.
 */
#include "wording.h"

namespace tavrin {

QString countOf(qint64 count, const QString& singular, const QString& plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

QString indefiniteArticle(const QString& word)
{
    const QString t = word.trimmed();
    // A blank word leaves a null character, which matches no vowel and gives "a".
    const QChar first = t.isEmpty() ? QChar() : t.at(0).toLower();
    return QStringView(u"aeiou").contains(first) ? QStringLiteral("an") : QStringLiteral("a");
}

} // namespace tavrin
