#pragma once
// Raises the calling thread above normal scheduling priority (nice −10) for
// the capture chain. Returns false when the system refuses; callers retry
// later or carry on at normal priority.
bool RaiseCurrentThreadPriority();
