#include "usaha_drawer.h"

#include "lorenta_app.h"
#include "side_drawer.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString initialsFrom(const QString &title)
{
    const QStringList words = title.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    QString out = words.isEmpty() || words.first().isEmpty() ? u"U"_s : words.first().left(1);
    if (words.size() >= 2)
        out += words.last().left(1);
    return out.toUpper();
}

usahaDrawer::usahaDrawer(QString idUsaha, QString currentKey, ConfirmLeave confirmLeave, QWidget *page,
                         QWidget *parent)
    : QWidget(parent), _idUsahaArg(std::move(idUsaha)), _currentKey(std::move(currentKey)),
      _confirmLeave(std::move(confirmLeave)), _page(page), _selectedKey(_currentKey)
{
    auto *col = new QVBoxLayout(this);
    col->addWidget(new QLabel(u"USAHA"_s, this));
    col->addStretch();
}

usahaDrawer::~usahaDrawer() = default;

usahaDrawer *usahaDrawer::open(QWidget *page, QString idUsaha, QString currentKey, ConfirmLeave confirmLeave)
{
    auto *drawer = new usahaDrawer(std::move(idUsaha), std::move(currentKey), std::move(confirmLeave), page);
    new SideDrawer(overlayHostFor(page), drawer);
    return drawer;
}

QCoro::Task<> usahaDrawer::_bootstrap() { co_return; }
QCoro::Task<> usahaDrawer::_loadUsaha(QString) { co_return; }
QCoro::Task<> usahaDrawer::_navigate(QString, std::function<void()>) { co_return; }
void usahaDrawer::_goDashboard(const QString &) {}
void usahaDrawer::_showEditNamausahaDialog() {}
QCoro::Task<> usahaDrawer::_signOut() { co_return; }
void usahaDrawer::_close() {}
void usahaDrawer::_rebuild() {}
void usahaDrawer::_snack(const QString &) {}
