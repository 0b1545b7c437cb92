#pragma once

// Registers the album entry and track entry forms with the form manager.
namespace Albums {
void registerForms();
}
