#pragma once
// Where the sign-in state is kept between runs. The default is the operating system's credential
// store (QtKeychain); tests inject their own.

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // nullopt: nothing stored under key (or the store cannot be read).
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    // false: the store refused; the caller keeps the value in memory only.
    virtual QCoro::Task<bool> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<> remove(const QString &key) = 0;
};

// The credential store of the desktop session, under service name `service`.
class KeychainStore final : public SecretStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("lorenta"));
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;

private:
    QString _service;
};

// Values live only as long as this object (used where no credential store exists, and in tests).
class MemoryStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;
    const QHash<QString, QString> &values() const { return _values; }

private:
    QHash<QString, QString> _values;
};

// Another store with a time limit on every call: a credential service that hangs (a locked
// keyring waiting for a prompt nobody sees) must not hold up a sign-in. After the first call that
// runs out of time the store is given up for this process: reads find nothing, writes answer
// false at once, so the caller keeps the sign-in state in memory only.
class BoundedStore final : public SecretStore
{
public:
    BoundedStore(std::shared_ptr<SecretStore> inner, std::chrono::milliseconds limit);
    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;
    bool gaveUp() const { return *_gaveUp; }

private:
    std::shared_ptr<SecretStore> _inner;
    std::chrono::milliseconds _limit;
    std::shared_ptr<bool> _gaveUp = std::make_shared<bool>(false);
};
