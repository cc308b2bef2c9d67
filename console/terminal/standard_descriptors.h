#pragma once
// Descriptors 0-2 closed at start (`prog >&-`, a careless parent) would be handed out by
// the next open(): a run file on descriptor 1 would then receive the screen text meant
// for standard output. Opening /dev/null on each closed one, before anything else is
// opened, keeps them taken.
void open_missing_standard_descriptors();
