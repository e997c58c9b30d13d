#include "request_login.h"

#include "pg.h"

#include <libpq-fe.h>

namespace lorenta {

namespace {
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
} // namespace

QByteArray conninfoWithLogin(const QByteArray &conninfo, const QByteArray &user, const QByteArray &password)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.constData(), &error);
    if (!options) {
        PQfreemem(error);
        return {};   // the connection attempt reports what is wrong with it
    }
    QByteArray out;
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
        const PgResult missing = admin.exec("select not exists(select 1 from pg_roles where rolname = $1)",
                                            {QByteArray(kAuthenticatorRole)});
        if (missing.value(0, 0) == "t") {
            const PgResult create = admin.exec(
                "select format('create role %I noinherit login', $1::text)"
                " || case when $2::text <> '' then format(' password %L', $2::text) else '' end",
                {QByteArray(kAuthenticatorRole), password});
            admin.exec(create.value(0, 0));
        }
        admin.exec("grant anon, authenticated, service_role to " + QByteArray(kAuthenticatorRole));
    } catch (const PgException &e) {
        return u"cannot prepare the role "_qs + QLatin1String(kAuthenticatorRole) + u": "_qs + e.error.message;
    }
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
    if (r.value(0, 3) != "3")
        return u"the request login %1 must be granted anon, authenticated and service_role"_qs.arg(login);
    return {};
}

} // namespace lorenta
