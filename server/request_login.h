#pragma once
// The login requests run under: a role without superuser that may only switch to the API roles,
// kept apart from the connection that does the start-up work.
#include <QByteArray>
#include <QString>

namespace lorenta {

class PgConnection;

inline constexpr char kAuthenticatorRole[] = "authenticator";
// The login of auth's own queries: its tables and nothing else, as the hosted auth service has.
inline constexpr char kAuthRole[] = "auth_admin";

// `conninfo` (key=value or URI) with its user and, when given, password replaced; key=value form.
QByteArray conninfoWithLogin(const QByteArray &conninfo, const QByteArray &user, const QByteArray &password);

// Creates the authenticator role when it is missing (NOINHERIT LOGIN, the password when given)
// and grants it the API roles. Returns an error text, empty on success.
QString ensureAuthenticator(PgConnection &admin, const QByteArray &password);

// Creates the auth login when it is missing (NOINHERIT LOGIN, the password when given) and grants
// it what auth's queries use: the auth schema's tables and sequences, and the extensions schema.
// Grants are only made where missing. Returns an error text, empty on success.
QString ensureAuthLogin(PgConnection &admin, const QByteArray &password);

// Why the session's login may not run auth (superuser, role-making, RLS-bypassing or replication
// rights, or membership of any role), empty when it may.
QString authLoginProblem(PgConnection &c);

// Why the session's login may not serve requests (superuser, role-making or RLS-bypassing
// rights, membership beyond the API roles, or one of them missing), empty when it may.
QString requestLoginProblem(PgConnection &c);

} // namespace lorenta
