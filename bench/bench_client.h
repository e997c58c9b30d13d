#pragma once
// A signed-in backend client for the benchmark tools, with the session kept in memory.

#include "backend/backend.h"
#include "bench_util.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace bench {


inline BackendOptions clientOptions(const QStringList &args)
{
    BackendOptions options;
    options.url = strArg(args, QStringLiteral("--url"));
    options.anonKey = strArg(args, QStringLiteral("--anon"));
    options.secretStore = std::make_shared<MemoryStore>();
    options.restoreSession = false;
    return options;
}

inline void signIn(Backend &client, const QStringList &args)
{
    QCoro::waitFor(client.auth().signInWithPassword(strArg(args, QStringLiteral("--email")),
                                                     strArg(args, QStringLiteral("--password"))));
}

inline std::unique_ptr<Backend> signedInClient(const QStringList &args)
{
    auto client = std::make_unique<Backend>(clientOptions(args));
    signIn(*client, args);
    return client;
}

// The process-wide client that pages take by default, signed in.
inline Backend &signedInInstance(const QStringList &args)
{
    Backend &client = Backend::initialize(clientOptions(args));
    signIn(client, args);
    return client;
}

} // namespace bench
