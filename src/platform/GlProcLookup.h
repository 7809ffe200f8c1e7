#pragma once

// Looks up a GL entry point by name, or null when the driver does not offer it.
using GlProcLookup = void* (*)(const char* name);

// Mesa hands out a non-null stub for any name, so presence is decided from
// the current context's extension string before the driver's pointer is trusted.
void* platformGlProcLookup(const char* name);

// Which extension provides an entry point the engine fetches (null if unknown).
const char* extensionProviding(const char* functionName);

// True when the space-separated list holds exactly this name.
bool extensionListed(const char* extensionText, const char* name);
