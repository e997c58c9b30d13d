#pragma once
// Stands in for the desktop's URL handler (QDesktopServices::setUrlHandler) and keeps each link
// it was handed.

#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};
