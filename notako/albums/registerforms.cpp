#include "registerforms.h"

void Albums::registerForms() {}
