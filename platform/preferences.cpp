/*
 * Preferences stores string values in a QSettings INI file, passing each key through encodeKey on
 * the way in and decodeKey when listing keys, so callers see their own keys, slashes included. The
 * no-argument constructor uses defaultPath(), which prefers a process-wide override, so
 * setDefaultPath() must run before that instance is built.
 */
#include "preferences.h"

#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString &overridePath()
{
    // Empty means no override is set.
    static QString path;
    return path;
}

// QSettings reads "/" and "\" in a key as groups; keep every key flat and reversible.
QString encodeKey(const QString &key)
{
    QString out = key;
    // '%' is escaped first: a literal "%2F" in a key becomes "%252F" and decodes back to "%2F",
    // not "/".
    out.replace(u'%', u"%25"_s).replace(u'/', u"%2F"_s).replace(u'\\', u"%5C"_s);
    return out;
}

QString decodeKey(const QString &key)
{
    QString out = key;
    // "%25" is decoded last, the reverse of encodeKey's order, for the same reason.
    out.replace(u"%2F"_s, u"/"_s).replace(u"%5C"_s, u"\\"_s).replace(u"%25"_s, u"%"_s);
    return out;
}

} // namespace

Preferences::Preferences() : Preferences(defaultPath()) {}

Preferences::Preferences(const QString &iniPath)
    : _settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant v = _settings->value(encodeKey(key));
    // A missing key gives nullopt, which differs from a stored empty string.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void Preferences::setString(const QString &key, const QString &value)
{
    _settings->setValue(encodeKey(key), value);
}

void Preferences::remove(const QString &key)
{
    _settings->remove(encodeKey(key));
}

bool Preferences::contains(const QString &key) const
{
    return _settings->contains(encodeKey(key));
}

QStringList Preferences::keys() const
{
    QStringList out;
    for (const QString &k : _settings->allKeys())
        out << decodeKey(k);
    return out;
}

void Preferences::sync()
{
    _settings->sync();
}

void Preferences::setDefaultPath(const QString &iniPath)
{
    overridePath() = iniPath;
}

QString Preferences::defaultPath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/preferences.ini"_s;
}
