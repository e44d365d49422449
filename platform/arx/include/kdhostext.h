// Extensions of the headless host that an application calls. A real CAD host
// has none of them: an application built for one defines each as a no-op.
#pragma once

// The application refused the answer just given at one of its own prompts and
// asks again. The answer counts as a refused script line, as one the host's
// own prompts refuse does (cadhost's exit status 6).
void kdhostAnswerRefused();
