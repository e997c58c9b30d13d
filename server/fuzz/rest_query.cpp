// Any query string a client sends goes through the REST grammar; it may not crash, and an
// in-list whose members are quoted the way clients quote them must come back member for member.
#include "rest_query.h"

#include <cstdint>
#include <cstdlib>

using namespace lorenta::rest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const QueryParams params = decodeQueryString(raw);
    (void)parseQuery(params, false);
    (void)parseQuery(params, true);

    const QString text = QString::fromUtf8(raw);
    (void)parseSelect(text);
    (void)parseOrder(text);
    (void)parseColumnList(text);
    (void)parseField(text);
    (void)parseFilter(u"c"_qs, text);
    (void)parseLogic(Condition::Kind::Or, false, text);

    QStringList members = text.split(u'\n');
    QString list = u"in.("_qs;
    for (qsizetype i = 0; i < members.size(); ++i) {
        QString quoted = members[i];
        quoted.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
        list += (i ? u","_qs : QString()) + u'"' + quoted + u'"';
    }
    list += u')';
    const auto parsed = parseFilter(u"c"_qs, list);
    if (!std::holds_alternative<Filter>(parsed) || std::get<Filter>(parsed).list != members)
        std::abort();
    return 0;
}
