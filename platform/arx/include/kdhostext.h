// Extensions of the headless host that an application calls. A real CAD host
// has none of them: an application built for one defines each as a no-op.
#pragma once

// The application refused the line just given and told why: an answer at one
// of its own prompts (it asks again), or the act the line started (a command,
// a LISP call, a menu item, a window's button). The line counts as a refused
// script line, once however many refusals it meets, as one the host's own
// prompts refuse does (cadhost's exit status 6).
void kdhostAnswerRefused();
// The application told a failure on the command line (gbk, the text as told):
// no input was refused, the act could not be done. It counts as a failure box
// does (cadhost lists it at the end, exit status 7), no box shown.
void kdhostFailureTold(const char* gbk);
