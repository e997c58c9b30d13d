/*
 * Prepares and checks the database logins that requests and auth run under. Both ensure functions
 * work through an admin connection: each creates its NOINHERIT LOGIN role only if it is absent,
 * then grants it roles or privileges, and turns any PgException into a returned error text. The
 * problem functions query the current session's own role and return why it is unfit, or empty text
 * when it is fit. conninfoWithLogin rewrites a connection string so that it logs in as a given
 * user.
 */
#include "request_login.h"

#include "pg.h"

#include <libpq-fe.h>

namespace lorenta {

namespace {
// Quotes a value for a libpq key=value connection string: it wraps the value in single quotes and
// puts a backslash before each quote or backslash, so o'k becomes 'o\'k'.
QByteArray quoted(const QByteArray &value)
{
    QByteArray out = "'";
    for (const char ch : value) {
        if (ch == '\'' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + '\'';
}

// Creates the NOINHERIT LOGIN role when the cluster lacks it.
void createLogin(PgConnection &admin, const QByteArray &role, const QByteArray &password)
{
    // A role that already exists is left as it is, its password included.
    const PgResult missing = admin.exec("select not exists(select 1 from pg_roles where rolname = $1)", {role});
    if (missing.value(0, 0) != "t")
        return;
    const PgResult create = admin.exec(
        "select format('create role %I noinherit login', $1::text)"
        " || case when $2::text <> '' then format(' password %L', $2::text) else '' end",
        {role, password});
    admin.exec(create.value(0, 0));
}
} // namespace

QByteArray conninfoWithLogin(const QByteArray &conninfo, const QByteArray &user, const QByteArray &password)
{
    char *error = nullptr;
    // A string libpq cannot parse gives an empty result, and the error text libpq allocated is
    // freed.
    PQconninfoOption *options = PQconninfoParse(conninfo.constData(), &error);
    if (!options) {
        PQfreemem(error);
        return {};   // the connection attempt reports what is wrong with it
    }
    QByteArray out;
    // PQconninfoParse returns every keyword libpq knows, with a null value for those not set.
    // Those are skipped, as are the old user and password, so "host=db user=x" with user
    // "authenticator" becomes "host='db' user='authenticator'".
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        const QByteArray key(o->keyword);
        if (!o->val || key == "user" || key == "password")
            continue;
        out += key + '=' + quoted(o->val) + ' ';
    }
    PQconninfoFree(options);
    out += "user=" + quoted(user);
    if (!password.isEmpty())
        out += " password=" + quoted(password);
    return out;
}

QString ensureAuthenticator(PgConnection &admin, const QByteArray &password)
{
    try {
        createLogin(admin, kAuthenticatorRole, password);
        // The grant runs on every call, whether or not the role was just created.
        admin.exec("grant anon, authenticated, service_role to " + QByteArray(kAuthenticatorRole));
    } catch (const PgException &e) {
        return u"cannot prepare the role "_qs + QLatin1String(kAuthenticatorRole) + u": "_qs + e.error.message;
    }
    return {};
}

QString ensureAuthLogin(PgConnection &admin, const QByteArray &password)
{
    try {
        createLogin(admin, kAuthRole, password);
        // Only the grants still missing: a grant rewrites the catalogue row even when it changes
        // nothing, and servers starting side by side would collide on it.
        const PgResult grants = admin.exec(
            "select format('grant usage on schema %I to %I', n.nspname, $1::text)"
            " from pg_namespace n where n.nspname in ('auth', 'extensions') and not has_schema_privilege($1, n.oid, 'usage')"
            " union all"
            " select format('grant select, insert, update, delete on %s to %I', c.oid::regclass, $1::text)"
            " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = 'auth' and c.relkind in ('r', 'p') and not ("
            "   has_table_privilege($1, c.oid, 'select') and has_table_privilege($1, c.oid, 'insert')"
            "   and has_table_privilege($1, c.oid, 'update') and has_table_privilege($1, c.oid, 'delete'))"
            " union all"
            " select format('grant usage, select on sequence %s to %I', c.oid::regclass, $1::text)"
            " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
            // The check refuses other relations, and the planner may ask it before the kind test.
            " where n.nspname = 'auth'"
            "   and case when c.relkind = 'S' then not has_sequence_privilege($1, c.oid, 'usage') else false end",
            {QByteArray(kAuthRole)});
        // Each row of the query is one grant statement still needed; when there are no rows,
        // nothing is run.
        for (int i = 0; i < grants.rows(); ++i)
            admin.exec(grants.value(i, 0));
    } catch (const PgException &e) {
        return u"cannot prepare the role "_qs + QLatin1String(kAuthRole) + u": "_qs + e.error.message;
    }
    return {};
}

QString authLoginProblem(PgConnection &c)
{
    // Reads one row for the session's login: its name, whether it has any of the four forbidden
    // attributes, and whether it belongs to any role.
    const PgResult r = c.exec(
        "select session_user, r.rolsuper or r.rolcreaterole or r.rolbypassrls or r.rolreplication,"
        " exists(select 1 from pg_auth_members m where m.member = r.oid)"
        " from pg_roles r where r.rolname = session_user");
    const QString login = r.text(0, 0);
    if (r.value(0, 1) == "t")
        return u"the auth login %1 has superuser, role-making, replication or RLS-bypassing rights"_qs.arg(login);
    if (r.value(0, 2) == "t")
        return u"the auth login %1 is a member of other roles"_qs.arg(login);
    return {};
}

QString requestLoginProblem(PgConnection &c)
{
    const PgResult r = c.exec(
        "select session_user, r.rolsuper or r.rolcreaterole or r.rolbypassrls or r.rolreplication,"
        " exists(select 1 from pg_auth_members m join pg_roles g on g.oid = m.roleid"
        "        where m.member = r.oid and g.rolname not in ('anon', 'authenticated', 'service_role')),"
        " (select count(*) from pg_auth_members m join pg_roles g on g.oid = m.roleid"
        "   where m.member = r.oid and g.rolname in ('anon', 'authenticated', 'service_role'))"
        " from pg_roles r where r.rolname = session_user");
    const QString login = r.text(0, 0);
    if (r.value(0, 1) == "t")
        return u"the request login %1 has superuser, role-making, replication or RLS-bypassing rights"_qs.arg(login);
    if (r.value(0, 2) == "t")
        return u"the request login %1 is a member of roles other than anon, authenticated and service_role"_qs.arg(login);
    // The count of memberships among the three API roles must be exactly three; it comes back as
    // text, so it is compared with "3".
    if (r.value(0, 3) != "3")
        return u"the request login %1 must be granted anon, authenticated and service_role"_qs.arg(login);
    return {};
}

} // namespace lorenta
