#pragma once

// freeglut's shapes and bitmap text end the process unless glutInit ran
// first; this runs it once. It opens no window.
void ensureGlutReady();
