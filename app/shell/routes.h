#pragma once
// The named-route table: route names, the arguments each reads and the fallbacks for missing ones.

#include "widget/navigator.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

// A bare page showing only a centred text (the fallback of a route whose argument is missing).
class MessagePage final : public QWidget
{
    Q_OBJECT
public:
    explicit MessagePage(const QString &text, QWidget *parent = nullptr);
    QString text() const { return _text; }

private:
    QString _text;
};

// accountIdUsaha gives the "id_usaha" of the signed-in account's metadata (empty when none).
QHash<QString, Navigator::Builder> lorentaRoutes(std::function<QString()> accountIdUsaha);

// What each drawer key opens ("home", "bbp", "pbp", "trx", "lb", "mato", "log", "feedback", and
// "laporan_stok", the stock report of the stock input's "Lihat Laporan"), from
// the arguments "idUsaha" and "namausaha"; "help" opens the help page from "items" (a
// QList<HelperItem>) and "title".
QHash<QString, Navigator::Destination> lorentaDestinations();

// "id_usaha" from the metadata of the backend client's current user; empty when nobody is
// signed in or the client is not initialised.
QString accountIdUsahaFromBackend();
