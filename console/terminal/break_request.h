#pragma once
// The break key only records a request; the console carries it out at its next safe
// point (after a console write, at a key read of the line editor, at program end).
// Everything here is async-signal-safe.

void request_break() noexcept;
bool break_requested() noexcept;
void clear_break_request() noexcept;
