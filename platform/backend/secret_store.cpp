#include "backend/secret_store.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecrets, "lorenta.backend.secrets")

namespace {

// Runs a keychain job to its end. The job is ours until then: a job deleting itself as it ends
// could be gone before the queued wake-up of the waiting coroutine is delivered (an event loop that
// runs deferred deletes first, as QTest's waits do), and the coroutine would never resume.
QCoro::Task<> runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done)
        co_await qCoro(job, &QKeychain::Job::finished);
}

// Deletes the job once the event that woke us is over.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

// The meeting point of a store call and its time limit. Whichever side ends last releases it, so a
// call that answers after the limit writes into a live object and is dropped.
template<typename T>
struct Race
{
    QTimer timer;                 // fires at the limit, or at once when the call has answered
    std::optional<T> value;
    bool answered = false;
};

template<typename T>
QCoro::Task<> feed(QCoro::Task<T> call, std::shared_ptr<Race<T>> race)
{
    try {
        race->value = co_await std::move(call);
    } catch (const std::exception &e) {
        qCInfo(lcSecrets) << "credential store call failed:" << e.what();
    }
    race->answered = true;
    race->timer.start(0);
}

// The call's answer, or nullopt when it failed or the limit came first (it then goes on by itself).
template<typename T>
QCoro::Task<std::optional<T>> withinLimit(QCoro::Task<T> call, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race<T>>();
    race->timer.setSingleShot(true);
    race->timer.start(limit);
    feed(std::move(call), race);
    if (!race->answered)
        co_await qCoro(&race->timer, &QTimer::timeout);
    if (!race->answered)
        co_return std::nullopt;
    co_return race->value;
}

QCoro::Task<bool> asBool(QCoro::Task<> call)
{
    co_await std::move(call);
    co_return true;
}

void giveUp(bool &gaveUp)
{
    if (!gaveUp)
        qWarning() << "The credential store did not answer in time; the sign-in state is kept in memory only.";
    gaveUp = true;
}

} // namespace

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    const JobPtr owner(job);
    job->setKey(key);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound)
        qCInfo(lcSecrets) << "credential store not readable:" << job->errorString();
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainStore::write(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    const JobPtr owner(job);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError)
        co_return true;
    qCInfo(lcSecrets) << "credential store not writable:" << job->errorString();
    co_return false;
}

QCoro::Task<> KeychainStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    const JobPtr owner(job);
    job->setKey(key);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qCInfo(lcSecrets) << "credential store entry not removed:" << job->errorString();
}

QCoro::Task<std::optional<QString>> MemoryStore::read(const QString &key)
{
    const auto it = _values.constFind(key);
    co_return it == _values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> MemoryStore::write(const QString &key, const QString &value)
{
    _values.insert(key, value);
    co_return true;
}

QCoro::Task<> MemoryStore::remove(const QString &key)
{
    _values.remove(key);
    co_return;
}

BoundedStore::BoundedStore(std::shared_ptr<SecretStore> inner, std::chrono::milliseconds limit)
    : _inner(std::move(inner)), _limit(limit)
{
}

// Each call keeps its own reference to the flag: the store may be gone when the limit is reached.
QCoro::Task<std::optional<QString>> BoundedStore::read(const QString &key)
{
    if (*_gaveUp)
        co_return std::nullopt;
    const auto gaveUp = _gaveUp;
    auto answer = co_await withinLimit(_inner->read(key), _limit);
    if (!answer) {
        giveUp(*gaveUp);
        co_return std::nullopt;
    }
    co_return *answer;
}

QCoro::Task<bool> BoundedStore::write(const QString &key, const QString &value)
{
    if (*_gaveUp)
        co_return false;
    const auto gaveUp = _gaveUp;
    const auto answer = co_await withinLimit(_inner->write(key, value), _limit);
    if (!answer)
        giveUp(*gaveUp);
    co_return answer.value_or(false);
}

QCoro::Task<> BoundedStore::remove(const QString &key)
{
    if (*_gaveUp)
        co_return;
    const auto gaveUp = _gaveUp;
    const auto answer = co_await withinLimit(asBool(_inner->remove(key)), _limit);
    if (!answer)
        giveUp(*gaveUp);
}
