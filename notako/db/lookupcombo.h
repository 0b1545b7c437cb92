#pragma once

#include "status.h"

#include <QComboBox>
#include <QPointer>

namespace db {

class DataSource;
class DataSourceModel;

// An editable combo whose list is one column of its row-source data source.
// Until the drop-down button is first pressed the list is whatever the row
// source's design record source gives (the whole table, repeats and empty values
// included); every press of the button re-runs the lookup statement, so the list
// holds the column's distinct values as they are stored at that moment. Clicks
// in the edit area or on a list item run no query. The typed text survives.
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

signals:
    void lookupFailed(const db::Status &status);

private:
    void setTextQuietly(const QString &text);

    QPointer<DataSource> m_rowSource;
    DataSourceModel *m_model = nullptr;
    QString m_lookupStatement;
    QString m_keptText;
};

} // namespace db
