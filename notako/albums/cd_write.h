#pragma once

#include "notako/core/status.h"
#include "notako/shell/form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace Db {
class DataSource;
class LookupCombo;
} // namespace Db

// The album entry form: one album at a time, edited in bound controls, stored
// when the album cursor moves, on save, or when the form closes. Opens the
// track entry form for the album on screen.
class CD_WRITE : public Form {
    Q_OBJECT
public:
    explicit CD_WRITE(QWidget *parent = nullptr);

    // The current album's number as text, which the track entry form reads.
    QString albumNumberText() const;

protected:
    void loadHandler() override;
    void activateHandler() override;
    void unloadHandler() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    Db::DataSource *addDataSource(const QString &name);
    Db::LookupCombo *addLookupCombo(const QString &name, Db::DataSource *rowSource,
                                    const QString &field, int top, int width);
    QLineEdit *addTextBox(const QString &name, const QString &field, int top, int width);
    QToolButton *addSquareButton(const QString &name, const QString &caption, int left);

    void activationCheck();
    void add();
    Db::Status appendAlbumWithTrack();
    void remove();
    void save();
    Db::Status storeByMove();
    void commitByMove();
    void openTracks();
    void exitForm();

    Db::DataSource *Data1 = nullptr;
    Db::DataSource *Data7 = nullptr;
    Db::DataSource *Data8 = nullptr;
    QList<Db::DataSource *> m_sources; // in the order of the load handler
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QList<QWidget *> m_commitOnFocus;
    bool m_adding = false; // the add runs the title box's commit-by-move itself
};
