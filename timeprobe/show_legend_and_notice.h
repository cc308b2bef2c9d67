#pragma once
// The fixed texts of the opening dialogue, before and after the parameter entry.

void show_banner();
void show_legend_and_notice();  // returns once a key is waiting; the key stays queued
