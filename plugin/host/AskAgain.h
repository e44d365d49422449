// A prompt of the plug-in that refuses the answer just given and asks again.
#pragma once

// Tells the line (on a line of its own; nothing for null) and counts the
// answer as refused with the host, as the host counts those its own prompts
// refuse: a script whose answer is asked again ends with the refused lines'
// status. Call it at every point that asks again.
void AskAgain(const char* line = nullptr);
