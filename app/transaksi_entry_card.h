#pragma once

// One row of the daily input: its title and delete button, the category (and for sales the
// sub-channel or the typed name), and the amount field that regroups digits while typing.

#include "model/transaksi_entry.h"
#include "widget/money_field.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class EntryCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryCard)
public:
    EntryCard(RowKind kind, EntryRow row, QWidget *parent = nullptr);

    quint64 uid() const { return _row.uid; }
    const EntryRow &row() const { return _row; }
    void setKey(const QString &key);   // after renumbering

    QComboBox *kategoriBox() const { return _kategori; }
    QComboBox *subkategoriBox() const { return _subkategori; }   // nullptr on an expense card
    QLineEdit *namaField() const { return _nama; }
    MoneyField *amountField() const { return _amount; }
    QToolButton *deleteButton() const { return _delete; }

signals:
    void edited(const EntryRow &row);   // every change of a control, amount included
    void deleteRequested(quint64 uid);

private:
    void _syncControls();

    const RowKind _kind;
    EntryRow _row;
    QLabel *_title = nullptr;
    QToolButton *_delete = nullptr;
    QComboBox *_kategori = nullptr;
    QLabel *_subLabel = nullptr;
    QComboBox *_subkategori = nullptr;
    QLabel *_namaLabel = nullptr;
    QLineEdit *_nama = nullptr;
    MoneyField *_amount = nullptr;
};
