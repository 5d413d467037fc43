/*
 * Runs the dialogue and returns its result as the exit status.
 */
#include "dialogue/dialogue.h"

int main() { return run_dialogue(); }
