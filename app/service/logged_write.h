#pragma once
// The logged write: one write that reports the rows it touched, then the activity-log row, only
// when it touched any.

#include "backend/backend.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

struct WriteResult
{
    bool changed = false;   // at least one stored row was touched
    QString error;          // empty unless the write failed
    QString code;           // the backend's code of that failure ("40001": newer data is stored)
    bool newerStored() const { return code == QStringLiteral("40001"); }
};

// Sends write asking back the "id" of each touched row. The log row (aktivitas, detail, halaman) is
// written only when rows were touched and owner, if given, still exists (a page closed meanwhile
// logs nothing). Never throws: a failed write comes back as its error text; a failed log row is
// only written to the console.
QCoro::Task<WriteResult> writeLogged(Backend &db, QueryBuilder write, QString aktivitas, QString detail,
                                     QString halaman, QPointer<QObject> owner = {});
// The same for a backend function that answers the number of rows it touched.
QCoro::Task<WriteResult> writeLoggedCall(Backend &db, QString fn, QJsonObject args, QString aktivitas, QString detail,
                                         QString halaman);
// The same for one change sent as several writes (a long key list in parts), one after the other
// up to the first failure; one log row when any of them touched rows, also after a later failure.
QCoro::Task<WriteResult> writeLogged(Backend &db, QList<QueryBuilder> writes, QString aktivitas, QString detail,
                                     QString halaman, QPointer<QObject> owner = {});
