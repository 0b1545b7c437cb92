#pragma once

// Registers every form of NOTAKO with the form manager.
void registerAllForms();
