#pragma once

#include "notako/core/status.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Db {

class DataSource;

// The visible bar of a data source: first, previous, caption, next, last.
// Moving past either end stays on the first or last row.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    NavigationBar(const QString &name, const QString &caption, QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    QString caption() const;

signals:
    void moveFailed(const Db::Status &status);

private:
    void run(Status (DataSource::*move)(), Status (DataSource::*atEnd)(),
             bool (DataSource::*end)() const);
    QPointer<DataSource> m_source;
    QLabel *m_caption;
};

} // namespace Db
