#pragma once

// What a page showed the user: its top toasts and PopNotifier notices, read in tests.

#include <QObject>
#include <QString>
#include <QStringList>

// Waits up to timeoutMs for an open top toast, closes it and returns its message; empty when none came.
QString takeTopToast(int timeoutMs = 8000);

// Records every notice as "title|message" from the moment it is made.
class NoticeLog final : public QObject
{
    Q_OBJECT
public:
    NoticeLog();
    QStringList notices;
    // Waits up to timeoutMs until `count` notices have shown; false on time-out.
    bool waitFor(int count, int timeoutMs = 8000);
};
