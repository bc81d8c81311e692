#pragma once

#include <QString>

namespace tavrin {

// "1 shift", "2 shifts": the count and the word, singular for exactly one.
QString countOf(qint64 count, const QString& singular, const QString& plural);
// "a" or "an" for the word that follows ("an android", "a windows"); by its first letter.
QString indefiniteArticle(const QString& word);

} // namespace tavrin
