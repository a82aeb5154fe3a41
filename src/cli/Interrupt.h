#pragma once

// Ctrl-C in the terminal: recorded instead of ending the process, so a
// waiting command ends its wait and stops what it started.
namespace Interrupt {

void install();
bool requested();

} // namespace Interrupt
