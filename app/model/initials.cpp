#include "model/initials.h"

#include <QStringList>

namespace initials {

QString initialsFrom(const QString &name)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // A whole code point, so a name that starts outside the basic plane keeps its letter.
    auto first = [](const QString &w) { return w.left(w.at(0).isHighSurrogate() && w.size() > 1 ? 2 : 1); };
    QString out = first(words.first());
    if (words.size() >= 2)
        out += first(words.last());
    return out.toUpper();
}

} // namespace initials
