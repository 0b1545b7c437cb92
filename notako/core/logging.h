#pragma once

#include <QLoggingCategory>

// What NOTAKO writes to its terminal: the reasons of failures that no message
// box names, so that a fault can be diagnosed there. Warnings show by default;
// the steps of the start-up and of the backup with
// QT_LOGGING_RULES="notako.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // notako.startup: the start-up routine
Q_DECLARE_LOGGING_CATEGORY(lcBackup)  // notako.backup: the copy, its check and the backup folder
Q_DECLARE_LOGGING_CATEGORY(lcSchema)  // notako.schema: indexes added to an existing file
