#pragma once

// What the process is doing, in words that finish "out of memory while ...",
// so that a failure no code of ours catches can still be named. Start-up and
// the frame loop set it; the text must outlive the step (a literal).
void setCurrentStep(const char* step);
// The frame loop's steps, with the frame number (from 1) and, while the frame
// is drawn, the name of its pass.
void setCurrentStep(const char* step, long frame, const char* pass = nullptr);
const char* currentStep();

// An uncaught std::bad_alloc (or any other uncaught exception) prints one
// line naming the current step before the process ends with status 1.
void installTerminateHandler();
