#pragma once

#include "notako/core/status.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

class QCompleter;
class QStringListModel;

namespace Db {

class DataSource;
class DataSourceModel;
class LookupIndex;

// An editable combo whose list is one column of its row-source data source.
// Until the drop-down button is first pressed the list is whatever the row
// source's design record source gives (the whole table, repeats and empty values
// included); every press of the button re-runs the lookup statement, so the list
// holds the column's distinct values as they are stored at that moment. Clicks
// in the edit area or on a list item run no query. The typed text survives.
//
// A combo that narrows as typed (narrowAsTyped) also offers, under its edit
// area, the stored values of a column that contain the typed text once folded
// (see foldText): those that begin with it first, at most NarrowedLimit. Only
// a value the user picks there replaces the text, by the value exactly as
// stored; what is typed and not picked stays as typed.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(const QString &name, QWidget *parent = nullptr);

    void setRowSource(DataSource *rowSource, const QString &listField,
                      const QString &lookupStatement);
    DataSource *rowSource() const;
    QString lookupStatement() const { return m_lookupStatement; }

    // Re-runs the lookup statement and keeps the combo's text.
    void lookupRefresh();
    void showPopup() override;

    static constexpr int NarrowedLimit = 100;
    // Offers the values of `table`.`column` as the user types (the database is
    // the row source's).
    void narrowAsTyped(const QString &table, const QString &column);
    // The popup that offers them, and what it offers now.
    QCompleter *narrowing() const { return m_narrowing; }
    QStringList narrowedValues() const;
    LookupIndex *lookupIndex() const { return m_index.get(); }

protected:
    // The index is made, and brought up to date, as soon as the form shows:
    // by the first keystroke it is ready.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void lookupFailed(const Db::Status &status);

private:
    void setTextQuietly(const QString &text);
    void narrow(const QString &typed);
    bool ensureIndex();

    QPointer<DataSource> m_rowSource;
    DataSourceModel *m_model = nullptr;
    QString m_lookupStatement;
    QString m_keptText;

    QCompleter *m_narrowing = nullptr;
    QStringListModel *m_narrowed = nullptr;
    std::shared_ptr<LookupIndex> m_index;
    QString m_narrowTable, m_narrowColumn;
    int m_narrowList = -1;
    QString m_narrowedText; // the text the offers were last looked for
};

} // namespace Db
