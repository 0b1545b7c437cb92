#pragma once

// Registers the browse and search forms with the form manager.
namespace Browse {
void registerForms();
}
