// The setup window opened in the test's own process, as start-up opens it.
#pragma once

#include <string>

class SetupWindow;

// What start-up does for an installer's path: its package read into the
// program's context (the installed state cleared), the setup window built
// with the mode decision in its controls, shown and painted. False when the
// package cannot be read.
bool OpenSetupWindow(SetupWindow& window, const std::string& path);
