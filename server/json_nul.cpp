/*
 * Walks a JSON value depth first and reports the path of the first string or key holding U+0000,
 * building dotted names and [i] indexes as it descends.
 */
#include "json_nul.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lorenta {

namespace {

QString nulIn(const QJsonValue &v, const QString &path)
{
    if (v.isString())
        return v.toString().contains(QChar(0)) ? path : QString();
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (QString p = nulIn(a.at(i), path + u'[' + QString::number(i) + u']'); !p.isEmpty())
                return p;
        }
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString p = path.isEmpty() ? it.key() : path + u'.' + it.key();
            // A key is checked before its value; a bad key reports the path of the object holding
            // it.
            if (it.key().contains(QChar(0)))
                return path.isEmpty() ? u"a field name"_qs : path;
            if (QString found = nulIn(it.value(), p); !found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

QString fieldWithNul(const QJsonValue &body)
{
    if (body.isString())
        return body.toString().contains(QChar(0)) ? u"the body"_qs : QString();
    return nulIn(body, {});
}

} // namespace lorenta
