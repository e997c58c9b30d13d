#pragma once
// The local key-value store of text values (an INI file in the user's config folder).

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

class Preferences final
{
public:
    // The application's store. Tests point it elsewhere with setDefaultPath() before the first use.
    Preferences();
    // A store in the given INI file.
    explicit Preferences(const QString &iniPath);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    std::optional<QString> getString(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);
    bool contains(const QString &key) const;
    QStringList keys() const;
    // Writes pending changes to disk now (they are written on destruction anyway).
    void sync();

    static void setDefaultPath(const QString &iniPath);
    static QString defaultPath();

private:
    std::unique_ptr<QSettings> _settings;
};
