#pragma once

#include <exception>

// The hourglass for as long as it lives, whichever way the work ends.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// What the user sees of an error that ends a command: its text in the error box.
void reportCommandError(const std::exception& error);

// Runs a command's work; an error that ends it is shown, never thrown into the event loop.
template <typename Work> void guarded(Work work)
{
    try {
        work();
    } catch (const std::exception& error) {
        reportCommandError(error);
    }
}
