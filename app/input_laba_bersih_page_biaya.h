#pragma once
// One fixed-cost row of the net-profit input: its kind, the name of an other cost, the amount, and
// the delete button. The card reports every edit as the row's new value.

#include "model/laba_bersih.h"

#include <QFrame>

class MoneyField;
class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;

class BiayaCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BiayaCard)
public:
    BiayaCard(quint64 uid, laba_bersih::BiayaItem item, QWidget *parent = nullptr);

    quint64 uid() const { return _uid; }
    const laba_bersih::BiayaItem &item() const { return _item; }

    QComboBox *jenisBox() const { return _jenis; }
    QLineEdit *namaField() const { return _nama; }
    MoneyField *nominalField() const { return _nominal; }
    QToolButton *deleteButton() const { return _delete; }

signals:
    void edited(quint64 uid, const laba_bersih::BiayaItem &item);
    void deleteRequested(quint64 uid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _syncNama();

    const quint64 _uid;
    laba_bersih::BiayaItem _item;
    QComboBox *_jenis = nullptr;
    QToolButton *_delete = nullptr;
    QWidget *_namaBox = nullptr;
    QLineEdit *_nama = nullptr;
    MoneyField *_nominal = nullptr;
};
