#pragma once
// What the window benchmarks' main needs of them.

// Run with this argument, the benchmark program is Quorin starting up, for the start-up benchmark to time.
constexpr const char* FIRST_FORM_ARGUMENT = "--first-form";
// Starts Quorin as its main does and ends at the first paint of the form window; runs in the QApplication.
int RunFirstForm();
