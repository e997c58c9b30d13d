#pragma once
// The business admin's navigation drawer of the five input pages: a header with the business's
// name, location and the user's e-mail (its name and location editable), the destinations, and
// sign-out. Every destination first awaits the page's leave check.

#include "backend/backend.h"
#include "widget/drawer_parts.h"
#include "widget/usaha_edit_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DrawerHeader;
class DrawerItem;
class SideDrawer;


// The page's leave check: true lets the page go.
using ConfirmLeave = std::function<QCoro::Task<bool>()>;

class usahaDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(usahaDrawer)
public:
    // idUsaha empty: the drawer reads the business of the user's profile. currentKey marks the open
    // page: "bbp", "pbp", "trx", "lb", "mato" (also "home", "log", "feedback"). Each entry opens the
    // destination of its key in the page's navigator, with "idUsaha" and "namausaha".
    usahaDrawer(QString idUsaha, QString currentKey, ConfirmLeave confirmLeave, QWidget *page,
                Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~usahaDrawer() override;

    // Opens a new drawer over page's window (each opening starts afresh) and returns it.
    static usahaDrawer *open(QWidget *page, QString idUsaha, QString currentKey, ConfirmLeave confirmLeave,
                             Backend &db = Backend::instance());

    QString selectedKey() const { return _selectedKey; }
    QString businessId() const { return _businessId.value_or(QString()); }
    bool businessIdKnown() const { return _businessId.has_value(); }
    // The start-up lookups have finished (ready() was sent).
    bool isReady() const { return _ready; }
    QWidget *page() const { return _page; }
    DrawerHeader *header() const;
    DrawerItem *itemRow(const QString &key) const;   // "home" .. "feedback", "logout"
    UsahaEditDialog *editDialog() const { return _editDialog; }

signals:
    void ready();

private:
    struct Item;

    QCoro::Task<> _bootstrap();
    QCoro::Task<> _loadUsaha(QString id);
    QCoro::Task<> _navigate(QString key, QVariantMap args);
    void _onItem(const QString &key);
    QCoro::Task<> _onSettings();
    void _onEdit();
    void _showEditNamausahaDialog();
    QCoro::Task<> _signOut();
    void _close();
    void _rebuild();

    Backend &_db;
    const QString _idUsahaArg;
    const QString _currentKey;
    ConfirmLeave _confirmLeave;
    QPointer<QWidget> _page;

    std::optional<QString> _businessId;
    std::optional<QString> _namaUsaha;
    std::optional<QString> _lokasi;
    std::optional<QString> _email;
    QString _avatarUrl;
    QString _selectedKey;
    bool _ready = false;
    DrawerHeader *_header = nullptr;
    QList<Item> _items;
    QPointer<UsahaEditDialog> _editDialog;
};
