#include "databasefile.h"
