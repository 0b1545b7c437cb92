#pragma once

#include <QString>
#include <QStringList>

// What the writing child was told it had stored, one line per write, each on
// the disk before the child goes on. Fields are separated by tabs:
//   album  <id>                        an album added through CD_WRITE
//   try    <id> <column> <value>       a value about to be saved in CD_WRITE
//   field  <id> <column> <value>       that value saved
//   track  <album> <no> <title> <comment>   a track typed into CD_KYOKU and stored
//   register <album>                   the register opened for the album
//   upkeep <album>                     its close (the totals upkeep) about to start
//   listen <album> <date> <period> <memo>   a listening stored through it, closed
//   upkept <album> <totals>            the totals the close must have left:
//                                      "key:count|...|総合:sum", counted from the log
//   closing                            the album form is about to close and open again
//   opened                             it is open again
//   box    <text>                      a message box the child did not expect
class Report {
public:
    explicit Report(const QString &path);
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    // Appends the line and waits until it is on the disk.
    void write(const QStringList &fields);

    static QList<QStringList> read(const QString &path);

private:
    int m_fd = -1;
};
