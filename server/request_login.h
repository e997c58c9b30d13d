#pragma once
// The login requests run under: a role without superuser that may only switch to the API roles,
// kept apart from the connection that does the start-up work.
#include <QByteArray>
#include <QString>

namespace lorenta {

class PgConnection;

inline constexpr char kAuthenticatorRole[] = "authenticator";

// `conninfo` (key=value or URI) with its user and, when given, password replaced; key=value form.
QByteArray conninfoWithLogin(const QByteArray &conninfo, const QByteArray &user, const QByteArray &password);

// Creates the authenticator role when it is missing (NOINHERIT LOGIN, the password when given)
// and grants it the API roles. Returns an error text, empty on success.
QString ensureAuthenticator(PgConnection &admin, const QByteArray &password);

// Why the session's login may not serve requests (superuser, role-making or RLS-bypassing
// rights, membership beyond the API roles, or one of them missing), empty when it may.
QString requestLoginProblem(PgConnection &c);

} // namespace lorenta
