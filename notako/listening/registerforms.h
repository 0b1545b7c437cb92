#pragma once

// Registers the listening-date register and the ranking with the form manager.
namespace Listening {
void registerForms();
}
