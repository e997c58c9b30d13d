#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// Bottom bar of a report's select mode: the count, "Pilih Semua" / "Batalkan Semua", "Batal"
// and "Hapus Terpilih".
class SelectionBar final : public QFrame
{
    Q_OBJECT
public:
    explicit SelectionBar(QWidget *parent = nullptr);

    // count selected rows, whether every listed row is selected, whether any row is listed.
    void setState(int count, bool allSelected, bool hasRows);

    QLabel *countLabel() const { return _count; }
    QPushButton *toggleAllButton() const { return _toggleAll; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *deleteButton() const { return _delete; }

signals:
    void toggleAllClicked();
    void cancelClicked();
    void deleteClicked();

private:
    QLabel *_count = nullptr;
    QPushButton *_toggleAll = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_delete = nullptr;
};
