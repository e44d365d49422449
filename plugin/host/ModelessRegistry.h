// Registry of what the plug-in leaves running between commands: modeless
// windows and worker threads. Modules above this layer register a window when
// they create it (with the routine that destroys it and clears its global
// pointer) and unregister it when it closes on its own; the same for a worker
// thread (with the routine that stops and joins it). At unload the entry point
// stops every thread and destroys every window still registered, so nothing of
// the plug-in stays behind; a second unload finds both lists empty.
//
// The key is any stable address, normally that of the global window pointer.
// Registering a key again replaces its routine. Routines run on the caller's
// (user-interface) thread, latest registration first, and may unregister
// themselves or others while running.
#pragma once

#include <functional>

void RegisterModelessWindow(const void* key, std::function<void()> destroy);
void UnregisterModelessWindow(const void* key);
bool IsModelessWindowRegistered(const void* key);
int ModelessWindowCount();
// A mark of the windows registered so far, and whether a window registered
// after it is registered still (an act opened a window that stays open).
long ModelessWindowMark();
bool ModelessWindowOpenSince(long mark);
// Destroys every registered window; returns how many routines ran. A routine
// that throws stops none of the others; the first failure is thrown on after.
int DestroyModelessWindows();

void RegisterWorkerThread(const void* key, std::function<void()> stopAndJoin);
void UnregisterWorkerThread(const void* key);
int WorkerThreadCount();
// Stops and joins every registered thread; returns how many routines ran
// (failures as for the windows).
int StopWorkerThreads();
