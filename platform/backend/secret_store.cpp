#include "backend/secret_store.h"

#include <QLoggingCategory>
#include <QPointer>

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
