// The first placement of the kernels' OpenMP threads on processors.
#ifndef VANTRA_COMMON_TEAM_PLACEMENT_H
#define VANTRA_COMMON_TEAM_PLACEMENT_H

namespace vantra {

// Called before a parallel region of `threads` threads. The first time a team
// of that size (or larger) runs in the process, its threads are moved to
// processors of their own, then given back the processors they may use as
// before: new threads that start on the processor of another one wait at
// every barrier for the scheduler's time slice until the load balancer
// separates them (8 ms a region on this virtual machine, for the first 2 to
// 15 regions of a process: tens of milliseconds before the first solve
// runs at speed; the placement costs about 5 ms once). Nothing is done
// inside a parallel region, for one thread, or when the environment binds
// the threads itself (OMP_PROC_BIND, OMP_PLACES, GOMP_CPU_AFFINITY). No
// result depends on it.
void place_team(int threads);

// The processor the calling thread runs on, or -1 when it cannot be told.
int current_processor();

// Moves the calling thread, new, onto another processor of its mask than
// `cpu` (the next one after it), then gives it its mask back: a thread
// starts on the processor of the thread that made it, and there the two
// share one processor until the load balancer separates them (a helper
// thread made at step 32 of a 5 ms solve on one core took it to 14 ms on
// this virtual machine). Nothing is done when the mask has no other
// processor or `cpu` is -1. No result depends on it.
void leave_processor(int cpu);

}  // namespace vantra

#endif
