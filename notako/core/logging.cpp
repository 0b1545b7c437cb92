/*
 * Defines the logging categories, with debug messages off by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcStartup, "notako.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackup, "notako.backup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSchema, "notako.schema", QtInfoMsg)
