#pragma once

#include "notako/backup/generationstore.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QPushButton;
class QTableWidget;
class QThread;

// The restore dialog of the main menu's "復元" item: the generations with
// their date, album count and listening count, each checked on a thread of
// its own as the list shows; a sound one chosen replaces the database after
// the working forms are closed, and they open again on the restored file.
class CD_FUKUGEN : public QDialog {
    Q_OBJECT
public:
    explicit CD_FUKUGEN(QWidget *parent = nullptr);
    ~CD_FUKUGEN() override;

    // Column of the table that says "確認中…", "正常" or "破損".
    static constexpr int StateColumn = 3;

private:
    void startChecking();
    void showChecked(int row, bool intact);
    void selectionChanged();
    void restoreChosen();

    Backup::GenerationStore m_store;
    QList<Backup::Generation> m_generations;
    QList<bool> m_intact;
    QTableWidget *m_table;
    QPushButton *m_restore;
    std::unique_ptr<QThread> m_checker;
    std::atomic_bool m_stop{false};
};
