/*
 * Has each of the four modules register its own forms, the shell first and listening last.
 */
#include "allforms.h"

#include "notako/albums/registerforms.h"
#include "notako/browse/registerforms.h"
#include "notako/listening/registerforms.h"
#include "notako/shell/shellforms.h"

void registerAllForms() {
    Shell::registerForms();
    Albums::registerForms();
    Browse::registerForms();
    Listening::registerForms();
}
